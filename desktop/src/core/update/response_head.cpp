/*
 * Builds a response head from one line at a time. A status line resets every value and records the
 * code and reason, and each field line may update the location, the length or the chunked flag.
 * Because every status line starts over, nothing from an interim (1xx) or redirect head carries
 * into the next head. The caller feeds lines until End and then reads the accessors.
 */
#include "core/update/response_head.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorin::update {
namespace {

constexpr std::string_view kStatusLinePrefix = "HTTP/";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kWhitespace = " \t";
constexpr std::string_view kLocation = "location";
constexpr std::string_view kContentLength = "content-length";
constexpr std::string_view kTransferEncoding = "transfer-encoding";
constexpr std::string_view kChunked = "chunked";
constexpr long kFirstFinalStatus = 200;
constexpr long kRedirectStatuses[] = {301, 302, 303, 307, 308};

// A text made only of characters in `set` comes back empty; trimming "\r\n" of its line ending
// gives the empty line that feed reports as End.
std::string_view trim(std::string_view text, std::string_view set) {
  const auto first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (equals_ignoring_case(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

}  // namespace

// Only a line that begins with "HTTP/" starts a new head; a line with neither that prefix nor a
// colon changes nothing.
ResponseHead::Line ResponseHead::feed(std::string_view line) {
  line = trim(line, kLineEnd);
  if (line.empty()) return Line::End;
  if (line.substr(0, kStatusLinePrefix.size()) == kStatusLinePrefix) {
    start(line);
    return Line::Part;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    field(trim(line.substr(0, colon), kWhitespace), trim(line.substr(colon + 1), kWhitespace));
  }
  return Line::Part;
}

// RFC 9112, section 4: status-line = HTTP-version SP status-code SP [ reason-phrase ]
void ResponseHead::start(std::string_view status_line) {
  *this = ResponseHead{};
  // With no space after the version, the head stays reset with status 0, which is_interim counts
  // as interim.
  const auto code_start = status_line.find(' ');
  if (code_start == std::string_view::npos) return;
  std::string_view rest = status_line.substr(code_start + 1);
  const auto code_end = rest.find(' ');
  const std::string_view code = rest.substr(0, code_end);
  // A code that is not a number leaves status_ at the 0 set by the reset; "HTTP/1.1 404 Not Found"
  // gives 404 and the reason "Not Found".
  std::from_chars(code.data(), code.data() + code.size(), status_);
  if (code_end != std::string_view::npos) reason_ = std::string(trim(rest.substr(code_end + 1), kWhitespace));
}

void ResponseHead::field(std::string_view name, std::string_view value) {
  if (equals_ignoring_case(name, kLocation)) {
    location_ = std::string(value);
  } else if (equals_ignoring_case(name, kContentLength)) {
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // A length is kept only when the whole value is digits that fit; "12abc" or an overflowing
    // number leaves any earlier length in place.
    if (error == std::errc{} && end == value.data() + value.size()) content_length_ = length;
  } else if (equals_ignoring_case(name, kTransferEncoding)) {
    // A head that once names chunked stays chunked, and a substring match suffices, so "gzip,
    // chunked" counts.
    chunked_ = chunked_ || contains_ignoring_case(value, kChunked);
  }
}

std::optional<std::uint64_t> ResponseHead::announced_length() const {
  if (chunked_) return std::nullopt;
  return content_length_;
}

bool ResponseHead::is_interim() const { return status_ < kFirstFinalStatus; }

// A Location with any other code, such as 201, is not followed.
bool ResponseHead::is_redirect() const {
  return location_.has_value() &&
         std::find(std::begin(kRedirectStatuses), std::end(kRedirectStatuses), status_) != std::end(kRedirectStatuses);
}

}  // namespace quorin::update
