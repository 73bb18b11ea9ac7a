// The update module's one entry point: the whole update task, called by the
// program through the function of update_module.hpp.

#include "core/update/install_desktop_update.hpp"
#include "core/update/update_module.hpp"

extern "C" __attribute__((visibility("default"))) quorin::Result<void> quorin_install_desktop_update(
    quorin::AppHandle& app, const quorin::update::UpdateSettings& settings, const std::string& url,
    const std::string& sha256) {
  return quorin::update::install_desktop_update(app, settings, url, sha256);
}

// The module and the program must agree on this signature.
static_assert(std::is_same_v<decltype(&quorin_install_desktop_update), quorin::update::ModuleInstallFunction>);
