#include "core/commands/dispatch_command.hpp"

#include "core/permissions/operations.hpp"
#include "core/runtime/async_runtime.hpp"

namespace quorin {
namespace {

std::string argument_error(std::string_view key, std::string_view command, std::string_view cause) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(cause);
  return text;
}

void run_desktop_notify(CommandCall& call, const CommandServices& services) {
  auto title = read_string_argument(call.args, "title", operations::kDesktopNotify);
  if (!title) return call.responder->reject(title.error().text);
  auto body = read_string_argument(call.args, "body", operations::kDesktopNotify);
  if (!body) return call.responder->reject(body.error().text);
  auto link = read_string_argument(call.args, "link", operations::kDesktopNotify);
  if (!link) return call.responder->reject(link.error().text);

  auto shown = services.notify(*title, *body, *link);
  if (shown) {
    call.responder->resolve(nullptr);
  } else {
    call.responder->reject(shown.error().text);
  }
}

// Runs on a worker: owns the call until it has been answered.
void run_install_desktop_update(CommandCall call, UpdateOperation install_update) {
  auto url = read_string_argument(call.args, "url", operations::kInstallDesktopUpdate);
  if (!url) return call.responder->reject(url.error().text);
  auto sha256 = read_string_argument(call.args, "sha256", operations::kInstallDesktopUpdate);
  if (!sha256) return call.responder->reject(sha256.error().text);

  auto installed = install_update(*url, *sha256);
  if (installed) {
    call.responder->resolve("ok");
  } else {
    call.responder->reject(installed.error().text);
  }
}

}  // namespace

Result<std::string> read_string_argument(const nlohmann::json& args, std::string_view key,
                                         std::string_view command) {
  const auto missing = [&] {
    std::string cause = "command ";
    cause.append(command).append(" missing required key ").append(key);
    return Error{argument_error(key, command, cause)};
  };
  if (!args.is_object()) return missing();
  auto found = args.find(key);
  if (found == args.end()) return missing();
  try {
    return found->get<std::string>();
  } catch (const nlohmann::json::type_error& mismatch) {
    return Error{argument_error(key, command, mismatch.what())};
  }
}

bool dispatch_command(CommandCall& call, const CommandServices& services) {
  const std::string_view name = call.name;
  if (name == operations::kDesktopVersion) {
    call.responder->resolve(services.version);
    return true;
  }
  if (name == operations::kDesktopNotify) {
    run_desktop_notify(call, services);
    return true;
  }
  if (name == operations::kInstallDesktopUpdate) {
    services.runtime->spawn([moved = std::make_shared<CommandCall>(std::move(call)),
                             install_update = services.install_update]() mutable {
      run_install_desktop_update(std::move(*moved), install_update);
    });
    return true;
  }
  return false;
}

}  // namespace quorin
