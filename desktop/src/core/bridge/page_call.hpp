#pragma once
// Reads the message that the bridge's privileged script posts for one page
// call: three parts split by line feeds, the call key, the operation's name as
// a JSON string, and the argument object as JSON text. The arguments come
// last and unparsed, so that the call key and the operation are read, and the
// page permissions decide, before any argument is parsed; the framing itself
// costs nothing however large the arguments are.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/common/result.hpp"

namespace quorin {

struct PageCall {
  std::string key;
  std::string command;
  std::string args_text;
};

// The message as a call, or an error when it is not one (any text at all may
// arrive here; nothing throws).
Result<PageCall> read_page_call(std::string_view message);

// Argument texts up to this size are parsed; a larger one would hold the event
// loop for seconds.
inline constexpr std::size_t kMaxArgumentsBytes = 64 * 1024 * 1024;

// Parses a call's argument text. Any JSON value is returned as it is; each
// operation's reader decides what it accepts. Text that is not JSON is an
// argument error naming the command.
Result<nlohmann::json> read_call_arguments(std::string_view args_text, std::string_view command);

// Whether `value` nests arrays and objects no deeper than `limit` levels.
// Iterative, so any depth can be measured without deep recursion.
bool nesting_within(const nlohmann::json& value, std::size_t limit);

}  // namespace quorin
