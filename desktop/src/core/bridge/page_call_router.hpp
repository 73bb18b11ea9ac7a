#pragma once
// The one path of a page call from the bridge's message to its answer: the
// call key, then the page permissions, then the arguments, then the handler.
// Whatever the message holds, the call is answered exactly once and nothing
// thrown leaves route_page_call.

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge/platform_request.hpp"
#include "core/commands/dispatch_command.hpp"
#include "core/common/result.hpp"

namespace quorin {

// What the platform does for the calls that pass.
class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  // The page permissions' decision for the calling page and window.
  virtual bool admits(std::string_view operation) = 0;
  // Runs one of the shell's built-in operations.
  virtual Result<nlohmann::json> run(const PlatformRequest& request) = 0;
  // Hands a program command to the shell's command handler; false when no
  // handler knows it (the call's responder is then still unused).
  virtual bool dispatch(CommandCall& call) = 0;
};

void route_page_call(std::string_view message, std::string_view call_key, std::string_view window_label,
                     BridgeHost& host, std::unique_ptr<Responder> responder);

// Compares without an early exit, so the time taken says nothing about the key.
bool same_call_key(std::string_view presented, std::string_view expected);

}  // namespace quorin
