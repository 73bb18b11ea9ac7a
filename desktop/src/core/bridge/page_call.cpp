#include "core/bridge/page_call.hpp"

#include <utility>
#include <vector>

#include "core/commands/argument_reader.hpp"

namespace quorin {
namespace {

using nlohmann::json;

// A string member of the message, or null when absent or of another type.
std::string* string_member(json& message, std::string_view name) {
  const auto found = message.find(name);
  return found == message.end() ? nullptr : found->get_ptr<std::string*>();
}

}  // namespace

Result<PageCall> read_page_call(std::string_view message) {
  // The parser works with an explicit stack, so nesting depth cannot exhaust ours.
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Error{"the message is not a JSON object"};
  std::string* key = string_member(parsed, "key");
  std::string* command = string_member(parsed, "cmd");
  std::string* args_text = string_member(parsed, "args");
  if (key == nullptr || command == nullptr || args_text == nullptr) {
    return Error{"the message lacks its key, command or arguments"};
  }
  return PageCall{std::move(*key), std::move(*command), std::move(*args_text)};
}

Result<json> read_call_arguments(std::string_view args_text, std::string_view command) {
  json args = json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    std::string text = "invalid args for command `";
    text.append(command).append("`: the arguments are not JSON");
    return Error{std::move(text)};
  }
  return args;
}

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
