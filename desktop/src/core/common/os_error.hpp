#pragma once
// The operating system's description of an error number, in the form the page
// shows after a prefix: "No such file or directory (os error 2)".

#include <cstddef>
#include <cstring>
#include <string>

namespace quorin {

inline constexpr std::size_t kOsMessageBufferSize = 256;

inline std::string os_error_text(int error_number) {
  // The GNU strerror_r returns the message, possibly without using the buffer.
  char buffer[kOsMessageBufferSize];
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

// The same, after what was being done: "cannot open X: <message> (os error N)".
inline std::string os_error_text(const std::string& what, int error_number) {
  return what + ": " + os_error_text(error_number);
}

}  // namespace quorin
