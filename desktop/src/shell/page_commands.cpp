#include "shell/page_commands.hpp"

#include "build_settings.hpp"
#include "core/update/update_module.hpp"

namespace quorin::shell {

bool handle_page_command(platform::Application& app, CommandCall& call) {
  const CommandServices services{
      .version = app.context().configuration.version,
      .notify = [&app](const std::string& title, const std::string& body,
                       const std::string& link) { return app.notify(title, body, link); },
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
