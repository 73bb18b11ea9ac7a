#pragma once
// The shell's single command handler: the three commands that pages may call
// through the bridge once the page permissions have admitted the call.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/commands/app_handle.hpp"
#include "core/common/result.hpp"

namespace quorin {

class AsyncRuntime;

// Answers one page call. Exactly one of resolve or reject is called, once, on
// any thread; the platform hands the answer to the page on its own thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const nlohmann::json& value) = 0;
  virtual void reject(const std::string& text) = 0;
};

struct CommandCall {
  std::string name;
  nlohmann::json args;
  std::string window_label;
  std::unique_ptr<Responder> responder;
};

// The toast operation behind desktop_notify; a failure carries the page's text.
using NotifyOperation =
    std::function<Result<void>(const std::string& title, const std::string& body, const std::string& link)>;
// The update operation behind install_desktop_update; it runs on a worker of the
// asynchronous runtime and ends with success ("ok") or the page's failure text.
using UpdateOperation = std::function<Result<void>(const std::string& url, const std::string& sha256)>;

struct CommandServices {
  // The version desktop_version answers: the one the program was built as.
  std::string version;
  NotifyOperation notify;
  UpdateOperation install_update;
  AsyncRuntime* runtime = nullptr;
};

// Returns whether the call names one of the three commands. A handled call is
// answered through its responder (possibly later, from a worker); an unhandled
// one keeps its responder untouched for the caller to reject.
bool dispatch_command(CommandCall& call, const CommandServices& services);

}  // namespace quorin
