#pragma once
// Where the built-in files are served: the shell's own URI scheme "quorin" on
// the host "localhost", answered inside the process and never on the network.

#include <string>
#include <string_view>

namespace quorin {

inline constexpr std::string_view kBuiltInContentScheme = "quorin";
inline constexpr std::string_view kBuiltInContentHost = "localhost";
inline constexpr std::string_view kBuiltInContentAddress = "quorin://localhost";

// Whether `address` lies under the built-in content address (the address
// itself or a path, query or fragment below it).
bool is_built_in_content_address(std::string_view address);

// The origin of the address a window was created on: scheme "://" host, and
// ":" port where the address names a port other than its scheme's default.
// Scheme and host are lower-cased; user name, password, path, query and
// fragment are dropped. Empty when the address has no "scheme://host" form.
std::string window_origin_of(std::string_view address);

}  // namespace quorin
