#include "core/update/update_module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "core/update/update_address.hpp"
#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

constexpr char kProgramLink[] = "/proc/self/exe";

// Loaded once per process and never unloaded: threads the module started (the
// reaper of the installer process) may outlive the call that started them.
ModuleInstallFunction load_module(const std::string& path) {
  static std::mutex mutex;
  static ModuleInstallFunction loaded = nullptr;
  std::lock_guard lock(mutex);
  if (loaded != nullptr) return loaded;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  loaded = reinterpret_cast<ModuleInstallFunction>(::dlsym(handle, kModuleInstallSymbol));
  return loaded;
}

}  // namespace

Result<void> install_desktop_update_from_module(const std::string& module_path, AppHandle& app,
                                                const UpdateSettings& settings, const std::string& url,
                                                const std::string& sha256) {
  // The address and the digest's length are checked as the task checks them,
  // in the same order, so that a refused call loads nothing; the task checks
  // them again.
  if (auto address = check_update_address(url, settings.platform_domain); !address) return address.error();
  if (auto length = check_digest_length(sha256); !length) return length.error();
  const ModuleInstallFunction install = load_module(module_path);
  if (install == nullptr) return Error{prefixed(kClientBuildFailedPrefix, kBuilderError)};
  return install(app, settings, url, sha256);
}

std::string module_path_beside_program(std::string_view relative_path) {
  char program[PATH_MAX];
  const ssize_t length = ::readlink(kProgramLink, program, sizeof program - 1);
  if (length <= 0) return std::string(relative_path);
  std::string path(program, static_cast<std::size_t>(length));
  path.erase(path.rfind('/') + 1);
  return path.append(relative_path);
}

}  // namespace quorin::update
