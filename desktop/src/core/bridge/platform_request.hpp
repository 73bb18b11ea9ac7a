#pragma once
// The shell's built-in page operations (events and the current window), each
// read from its call into a typed request before the platform runs it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/common/result.hpp"

namespace quorin {

// Event payloads nest no deeper than this; they are serialised for every page
// that hears them.
inline constexpr std::size_t kMaxPayloadNesting = 256;

struct ListenRequest {
  std::string event;
};
struct UnlistenRequest {
  std::uint64_t id;
};
struct EmitRequest {
  std::string event;
  nlohmann::json payload;             // null when the call sends none
  std::optional<std::string> target;  // a window label; every window when absent
};
// Minimise, toggle maximise, close, start dragging and the drag area's toggle.
struct WindowActionRequest {
  std::string_view operation;
};
// The window-state queries without arguments.
struct WindowQueryRequest {
  std::string_view operation;
};
struct MonitorFromPointRequest {
  double x;
  double y;
};

using PlatformRequest = std::variant<ListenRequest, UnlistenRequest, EmitRequest, WindowActionRequest,
                                     WindowQueryRequest, MonitorFromPointRequest>;

// Whether `operation` is one of the shell's built-in operations.
bool is_platform_operation(std::string_view operation);

// Whether a built-in operation takes arguments; the others are answered
// without reading what was sent.
bool platform_operation_reads_arguments(std::string_view operation);

// Reads the arguments of a built-in operation. Arguments that an operation
// does not take are not read; a missing or ill-typed one is an argument error
// naming the key and the operation.
Result<PlatformRequest> read_platform_request(std::string_view operation, const nlohmann::json& args);

}  // namespace quorin
