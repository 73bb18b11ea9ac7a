#pragma once
// The shell's private per-user directory for its lock, its hand-over socket and
// the tray image: below the user's runtime directory, mode 0700, owned by the
// user, never a link.

#include <string>

#include "core/common/result.hpp"

namespace quorin::platform {

Result<std::string> private_runtime_directory(const std::string& identifier);

}  // namespace quorin::platform
