#pragma once
// The shell's private per-user directories: mode 0700, owned by the user,
// never a link. One below the user's runtime directory holds the lock, the
// hand-over socket and the tray image; the page views keep their data in
// others (see web_data.hpp).

#include <string>

#include "core/common/result.hpp"

namespace quorin::platform {

// `parent`/`name`, created (parents too) or tightened to 0700, checked to be a
// real directory of this user that this process can write to.
Result<std::string> private_directory(const std::string& parent, const std::string& name);

Result<std::string> private_runtime_directory(const std::string& identifier);

}  // namespace quorin::platform
