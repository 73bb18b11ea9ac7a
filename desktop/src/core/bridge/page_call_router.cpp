#include "core/bridge/page_call_router.hpp"

#include "core/bridge/page_call.hpp"
#include "core/commands/page_texts.hpp"
#include "core/permissions/operations.hpp"

namespace quorin {
namespace {

// desktop_version and the window operations without arguments answer
// whatever they are sent: their argument text is not even parsed.
bool reads_arguments(std::string_view operation) {
  if (operation == operations::kDesktopVersion) return false;
  return !is_platform_operation(operation) || platform_operation_reads_arguments(operation);
}

void route(std::string_view message, std::string_view call_key, std::string_view window_label, BridgeHost& host,
           std::unique_ptr<Responder>& responder) {
  auto call = read_page_call(message);
  // The key comes first: a call without it reaches no check and no handler.
  if (!call || !same_call_key(call->key, call_key)) return responder->reject(kCallRefusedText);

  // The page permissions decide before any argument is read.
  if (!host.admits(call->command)) return responder->reject(command_not_allowed_text(call->command));

  auto args = reads_arguments(call->command) ? read_call_arguments(call->args_text, call->command)
                                             : Result<nlohmann::json>(nlohmann::json::object());
  if (!args) return responder->reject(args.error().text);

  if (is_platform_operation(call->command)) {
    auto request = read_platform_request(call->command, *args);
    if (!request) return responder->reject(request.error().text);
    auto result = host.run(*request);
    if (!result) return responder->reject(result.error().text);
    return responder->resolve(*result);
  }

  CommandCall command{std::move(call->command), std::move(args).value(), std::string(window_label),
                      std::move(responder)};
  if (!host.dispatch(command)) command.responder->reject(command_not_found_text(command.name));
}

}  // namespace

void route_page_call(std::string_view message, std::string_view call_key, std::string_view window_label,
                     BridgeHost& host, std::unique_ptr<Responder> responder) {
  // This runs inside the page view's message callback: nothing may be thrown
  // out of it. A call whose responder has moved on is answered by its new
  // owner (or rejected when that owner lets go of it unanswered).
  try {
    route(message, call_key, window_label, host, responder);
  } catch (...) {
    try {
      if (responder) responder->reject(kShellFailedText);
    } catch (...) {
      // Not even the rejection could be made (memory ran out): the responder
      // answers when it is destroyed.
    }
  }
}

bool same_call_key(std::string_view presented, std::string_view expected) {
  if (expected.empty()) return false;
  unsigned char difference = presented.size() == expected.size() ? 0 : 1;
  for (std::size_t index = 0; index < presented.size(); ++index) {
    difference |= static_cast<unsigned char>(presented[index] ^ expected[index % expected.size()]);
  }
  return difference == 0;
}

}  // namespace quorin
