#pragma once
// The parts of an HTTP/1.1 response head (RFC 9112) that the download acts on,
// gathered line by line as the client delivers them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::update {

class ResponseHead {
 public:
  enum class Line { Part, End };

  // Takes one line of the head, line ending included. Returns End for the
  // empty line that closes the head.
  Line feed(std::string_view line);

  long status() const { return status_; }
  const std::string& reason() const { return reason_; }
  const std::optional<std::string>& location() const { return location_; }
  // The body length the response announces: its Content-Length, unless the
  // body is sent in chunks (RFC 9112, section 6.3).
  std::optional<std::uint64_t> announced_length() const;

  bool is_interim() const;
  // A redirect the download follows: 301, 302, 303, 307 or 308 with a Location.
  bool is_redirect() const;

 private:
  void start(std::string_view status_line);
  void field(std::string_view name, std::string_view value);

  long status_ = 0;
  std::string reason_;
  std::optional<std::string> location_;
  std::optional<std::uint64_t> content_length_;
  bool chunked_ = false;
};

}  // namespace quorin::update
