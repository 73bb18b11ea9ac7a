/*
 * Routes one admitted page call by name to one of three commands and answers it through the call's
 * responder. The version command resolves at once with services.version. The notify command reads
 * title, body and link, calls notify on the calling thread, and resolves with null or rejects with
 * the operation's text. The update command moves the whole call into a task on the asynchronous
 * runtime, where its arguments are read and the update runs. Arguments are read in order, and the
 * first one that is missing or mistyped ends the call with its error text.
 */
#include "core/commands/dispatch_command.hpp"

#include "core/commands/argument_reader.hpp"
#include "core/commands/page_texts.hpp"
#include "core/permissions/operations.hpp"
#include "core/runtime/async_runtime.hpp"

namespace quorin {
namespace {

void run_desktop_notify(CommandCall& call, const CommandServices& services) {
  auto title = read_string_argument(call.args, "title", operations::kDesktopNotify);
  // Returning the void reject call stops at the first bad argument, so the page gets exactly one
  // answer and the later keys are not read.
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

// Runs on a worker: the task owns the call until it has been answered.
void run_install_desktop_update(CommandCall& call, const UpdateOperation& install_update) {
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
    // The call is moved into a shared pointer that the task owns, so it outlives this function;
    // the caller's CommandCall is left moved-from, with no responder. install_update is copied
    // into the task, so the task does not depend on services staying alive.
    services.runtime->spawn([moved = std::make_shared<CommandCall>(std::move(call)),
                             install_update = services.install_update]() mutable {
      // Nothing may leave a worker's task: an exception there would end the
      // process. The page gets one answer whatever happens.
      try {
        run_install_desktop_update(*moved, install_update);
      } catch (...) {
        // An exception from reading the arguments, from the update or from the responder is turned
        // into the generic failure text.
        moved->responder->reject(kShellFailedText);
      }
    });
    return true;
  }
  // An unknown name leaves the call, and its responder, untouched for the caller to reject.
  return false;
}

}  // namespace quorin
