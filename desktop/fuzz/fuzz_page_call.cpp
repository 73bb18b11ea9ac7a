// Feeds arbitrary page messages through the bridge's reading and routing: the
// message framing, the argument parser and every operation's argument reader.
// Each call must be answered exactly once, and nothing may throw or crash.
//
// The first byte chooses how the rest is used: as a whole message; or as the
// argument text of one of the operations, behind this start's key, so that
// the readers behind the key and the permission check are reached at once.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/bridge/page_call_router.hpp"
#include "core/permissions/operations.hpp"
#include "core/runtime/async_runtime.hpp"

namespace {

using nlohmann::json;
using namespace quorin;

constexpr char kKey[] = "5f2b8c1d9e4a7f3b6c0d2e8f1a9b4c7d5e3f6a0b8c2d4e1f7a9b3c5d0e6f2a8b";

// Aborts unless it was answered exactly once by the time it is let go of.
class CountingResponder final : public Responder {
 public:
  ~CountingResponder() override {
    if (answers_ != 1) std::abort();
  }
  void resolve(const json& value) override {
    (void)value.dump(-1, ' ', false, json::error_handler_t::replace);
    ++answers_;
  }
  void reject(const std::string& text) override {
    (void)text;
    ++answers_;
  }

 private:
  int answers_ = 0;
};

class AdmittingHost final : public BridgeHost {
 public:
  explicit AdmittingHost(CommandServices services) : services_(std::move(services)) {}
  bool admits(std::string_view operation) override { return operation != "window.show"; }
  Result<json> run(const PlatformRequest& request) override {
    if (const auto* emit = std::get_if<EmitRequest>(&request)) {
      // The platform serialises every payload it hands to pages.
      return json(emit->payload.dump(-1, ' ', false, json::error_handler_t::replace).size());
    }
    return json(request.index());
  }
  bool dispatch(CommandCall& call) override { return dispatch_command(call, services_); }

 private:
  CommandServices services_;
};

AsyncRuntime& runtime() {
  static AsyncRuntime shared(1);
  return shared;
}

AdmittingHost& host() {
  static AdmittingHost shared(CommandServices{
      .version = "1.1.5",
      .notify = [](const std::string&, const std::string&, const std::string&) { return success(); },
      .install_update = [](const std::string&, const std::string&) -> Result<void> { return Error{"no"}; },
      .runtime = &runtime(),
  });
  return shared;
}

constexpr std::string_view kOperations[] = {
    operations::kDesktopNotify, operations::kDesktopVersion, operations::kInstallDesktopUpdate,
    operations::kEventListen, operations::kEventUnlisten, operations::kEventEmit, operations::kEventEmitTo,
    operations::kWindowMinimize, operations::kWindowMonitorFromPoint, operations::kWindowTitle,
    operations::kWindowInternalToggleMaximize, operations::kWindowShow, "no_such_command",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string message;
  const std::size_t choice = data[0] % (std::size(kOperations) + 1);
  if (choice == std::size(kOperations)) {
    message = rest;
  } else {
    message = std::string(kKey) + "\n" + json(kOperations[choice]).dump() + "\n" + std::string(rest);
  }
  route_page_call(message, kKey, "main", host(), std::make_unique<CountingResponder>());
  return 0;
}
