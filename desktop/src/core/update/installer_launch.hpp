#pragma once
// Starts the verified installer as a process of its own and lets it run on
// after the shell has ended.

#include <string>

#include "core/common/result.hpp"

namespace quorin::update {

// The installer's single argument: install silently.
inline constexpr const char* kSilentInstallArgument = "/S";

// Starts the file open at `descriptor` (the very file whose digest matched)
// with "/S", the shell's environment and working directory; `program` is its
// path, the new process's argv[0]. Nothing waits for it to finish. The error
// is the system's text.
Result<void> launch_installer(int descriptor, const std::string& program);

}  // namespace quorin::update
