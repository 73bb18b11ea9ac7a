/*
 * Sorts operation names into the shell's built-in groups by looking them up in the operation
 * tables, and reads a built-in call's JSON arguments into one PlatformRequest alternative. The
 * router first asks is_platform_operation and platform_operation_reads_arguments to decide whether
 * to parse the arguments at all, then calls read_platform_request, which checks each argument
 * through an ArgumentReader and returns that reader's error unchanged on the first bad one.
 */
#include "core/bridge/platform_request.hpp"

#include <algorithm>
#include <span>

#include "core/bridge/page_call.hpp"
#include "core/commands/argument_reader.hpp"
#include "core/permissions/operations.hpp"

namespace quorin {
namespace {

using nlohmann::json;
namespace op = operations;

// A linear search over any table of names, so one helper serves both the std::array tables and the
// spans below.
bool contains(const auto& names, std::string_view operation) {
  return std::find(names.begin(), names.end(), operation) != names.end();
}

// The window-state group also holds the drag area's maximise toggle, an action.
bool is_window_action(std::string_view operation) {
  // The drag area's toggle counts as an action even though it sits in the window-state table.
  return contains(op::kWindowActions, operation) || operation == op::kWindowInternalToggleMaximize;
}

bool is_window_query(std::string_view operation) {
  // Membership in the state table minus the actions, so the drag area's toggle is never taken for
  // a query.
  return contains(op::kWindowStateOperations, operation) && !is_window_action(operation);
}

// For emit_to the target is read before the event, so a call missing both reports the target.
Result<PlatformRequest> read_emit(std::string_view operation, const json& args) {
  const ArgumentReader reader(args, operation);
  std::optional<std::string> target;
  if (operation == op::kEventEmitTo) {
    auto label = reader.string("target");
    if (!label) return label.error();
    target = std::move(label).value();
  }
  auto event = reader.string("event");
  if (!event) return event.error();
  const json& payload = reader.any("payload");
  // The payload is checked here, after reading, so an over-deep payload is refused before it is
  // copied into a request and serialised for listeners.
  if (!nesting_within(payload, kMaxPayloadNesting)) {
    return Error{argument_error_text("payload", operation,
                                     "nested deeper than " + std::to_string(kMaxPayloadNesting) + " levels")};
  }
  return PlatformRequest(EmitRequest{std::move(event).value(), payload, std::move(target)});
}

}  // namespace

bool is_platform_operation(std::string_view operation) {
  return contains(op::kEventOperations, operation) || is_window_action(operation) || is_window_query(operation);
}

bool platform_operation_reads_arguments(std::string_view operation) {
  // Only the event operations and the monitor lookup take arguments; every other built-in
  // operation gets an empty object from the router and reads nothing.
  return contains(op::kEventOperations, operation) || operation == op::kWindowMonitorFromPoint;
}

// Each argument-taking operation is matched by name first; only if none matches are the window
// tables searched.
Result<PlatformRequest> read_platform_request(std::string_view operation, const json& args) {
  const ArgumentReader reader(args, operation);
  if (operation == op::kEventListen) {
    auto event = reader.string("event");
    if (!event) return event.error();
    return PlatformRequest(ListenRequest{std::move(event).value()});
  }
  if (operation == op::kEventUnlisten) {
    auto id = reader.whole_number("id");
    if (!id) return id.error();
    return PlatformRequest(UnlistenRequest{*id});
  }
  if (operation == op::kEventEmit || operation == op::kEventEmitTo) return read_emit(operation, args);
  if (operation == op::kWindowMonitorFromPoint) {
    auto x = reader.finite_number("x");
    if (!x) return x.error();
    auto y = reader.finite_number("y");
    if (!y) return y.error();
    return PlatformRequest(MonitorFromPointRequest{*x, *y});
  }
  // The remaining operations take no arguments: whatever is sent is not read.
  // The request keeps the table's own name, which outlives the call.
  for (const auto& names : {std::span<const std::string_view>(op::kWindowActions),
                            std::span<const std::string_view>(op::kWindowStateOperations)}) {
    for (const std::string_view name : names) {
      if (name != operation) continue;
      if (is_window_action(name)) return PlatformRequest(WindowActionRequest{name});
      return PlatformRequest(WindowQueryRequest{name});
    }
  }
  // Reached by any name found in neither table, including names the router would never send here.
  return Error{"not a built-in operation: " + std::string(operation)};
}

}  // namespace quorin
