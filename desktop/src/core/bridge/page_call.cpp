/*
 * Splits one bridge message into its call key, its operation name and its raw argument text, and
 * separately parses that text and measures how deeply the parsed value nests. read_page_call only
 * frames the message; read_call_arguments is the later step that caps and parses the arguments,
 * and nesting_within checks a parsed value without recursing.
 */
#include "core/bridge/page_call.hpp"

#include <vector>

#include "core/commands/argument_reader.hpp"

namespace quorin {
namespace {

using nlohmann::json;

constexpr char kPartSeparator = '\n';

// Builds the shared argument-error text, e.g. command "open" and cause "x" give "invalid args for
// command `open`: x".
std::string arguments_error(std::string_view command, std::string_view cause) {
  std::string text = "invalid args for command `";
  text.append(command).append("`: ").append(cause);
  return text;
}

}  // namespace

// For "k\n\"open\"\n{}" the separators are at 1 and 8, so the key is "k", the name text is
// "\"open\"" read as "open", and the argument text "{}" is left unparsed; an empty key or empty
// argument text passes here.
Result<PageCall> read_page_call(std::string_view message) {
  const auto key_end = message.find(kPartSeparator);
  // A missing first separator carries npos into command_end, so the one check below covers a
  // message with no separator or with only one.
  const auto command_end = key_end == std::string_view::npos ? key_end : message.find(kPartSeparator, key_end + 1);
  if (command_end == std::string_view::npos) return Error{"the message lacks its key, command or arguments"};
  // A JSON string never holds a raw line feed, so the name ends at the second one.
  const json command = json::parse(message.substr(key_end + 1, command_end - key_end - 1), nullptr,
                                   /*allow_exceptions=*/false);
  // Text that fails to parse yields a discarded value and any JSON that is not a string (a number,
  // an object) also gives a null pointer here.
  const auto* name = command.get_ptr<const std::string*>();
  if (name == nullptr) return Error{"the command is not a JSON string"};
  return PageCall{std::string(message.substr(0, key_end)), *name, std::string(message.substr(command_end + 1))};
}

Result<json> read_call_arguments(std::string_view args_text, std::string_view command) {
  if (args_text.size() > kMaxArgumentsBytes) {
    // The limit is shown in MiB by shifting out 20 bits: 64 * 1024 * 1024 >> 20 prints as 64.
    return Error{arguments_error(command, "the arguments exceed " + std::to_string(kMaxArgumentsBytes >> 20) + " MiB")};
  }
  // The parser works with an explicit stack, so nesting depth cannot exhaust ours.
  json args = json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return Error{arguments_error(command, "the arguments are not JSON")};
  return args;
}

// Depth counts only arrays and objects: with limit 1, "{}" passes at depth 0 but {"a":[]} fails
// when the inner array is met at depth 1; scalars never fail, so limit 0 still accepts a bare
// number.
bool nesting_within(const json& value, std::size_t limit) {
  std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth >= limit) return false;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

}  // namespace quorin
