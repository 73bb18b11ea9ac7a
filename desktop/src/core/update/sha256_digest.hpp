#pragma once
// A running SHA-256 over the bytes of a download, fed chunk by chunk so the
// installer never has to be read back.

#include <memory>
#include <string>
#include <string_view>

namespace quorin::update {

class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  void update(std::string_view bytes);
  // Ends the digest and returns it as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Compares a finished digest with the expected text, ignoring letter case.
bool digest_matches(std::string_view actual_hex, std::string_view expected_hex);

}  // namespace quorin::update
