#include "shell/page_commands.hpp"

#include <memory>

#include "build_settings.hpp"
#include "core/update/update_module.hpp"
#include "platform/linux/desktop_notifier.hpp"
#include "shell/window_lifecycle.hpp"

namespace quorin::shell {
namespace {

// The notifier keeps the links of the notifications it has shown; it is made
// on the first desktop_notify, on the main thread, and lives until the end.
platform::DesktopNotifier& notifier_of(platform::App& app) {
  static std::unique_ptr<platform::DesktopNotifier> notifier;
  if (!notifier) {
    notifier = std::make_unique<platform::DesktopNotifier>(
        *app.handle(), [&app](const std::string& activation_token) { show_main_window(app, activation_token); });
  }
  return *notifier;
}

}  // namespace

bool handle_page_command(platform::App& app, CommandCall& call) {
  const CommandServices services{
      .version = app.context().configuration.version,
      .notify = [&app](const std::string& title, const std::string& body,
                       const std::string& link) { return notifier_of(app).notify(title, body, link); },
      // Runs on a worker, which may outlive the application: it gets the
      // application's handle and a copy of the one setting it needs.
      .install_update =
          [handle = app.handle(), domain = app.context().configuration.platform_domain](
              const std::string& url, const std::string& sha256) {
            // The module built with this program, beside it: bin/../lib/quorin-desktop/modules.
            static const std::string module_path =
                update::module_path_beside_program(build_settings::kUpdateModule);
            update::UpdateSettings settings;
            settings.platform_domain = domain;
            return update::install_desktop_update_from_module(module_path, *handle, settings, url, sha256);
          },
      .runtime = &app.runtime(),
  };
  return dispatch_command(call, services);
}

}  // namespace quorin::shell
