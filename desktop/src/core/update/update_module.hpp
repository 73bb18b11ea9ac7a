#pragma once
// The update module, seen from the program: the update task and libcurl with
// its TLS libraries live in a shared module of their own, loaded on the first
// install_desktop_update instead of at start-up.

#include <string>
#include <string_view>

#include "core/commands/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/update/install_desktop_update.hpp"

namespace quorin::update {

// The module's entry point: install_desktop_update itself.
using ModuleInstallFunction = Result<void> (*)(AppHandle& app, const UpdateSettings& settings,
                                               const std::string& url, const std::string& sha256);
inline constexpr char kModuleInstallSymbol[] = "quorin_install_desktop_update";

// Runs install_desktop_update from the module at `module_path`. The address
// and the digest's length are checked first, so that a refused request never
// loads anything; the module is loaded once, on the first request that passes,
// and stays loaded. A module that cannot be loaded fails like a client that
// cannot be built.
Result<void> install_desktop_update_from_module(const std::string& module_path, AppHandle& app,
                                                const UpdateSettings& settings, const std::string& url,
                                                const std::string& sha256);

// Where the program finds its module: `relative_path`, taken from the
// directory of the running program file.
std::string module_path_beside_program(std::string_view relative_path);

}  // namespace quorin::update
