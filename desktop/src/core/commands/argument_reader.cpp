/*
 * Reads typed arguments from a page call's JSON argument object without throwing. Each typed
 * reader first calls find, which looks only inside an object, then checks the found value's type
 * and range. Any failure becomes an Error whose text argument_error_text builds from the key, the
 * command and a cause. Type failures reuse the JSON library's type_error 302 wording. any never
 * fails: an absent key yields a shared null.
 */
#include "core/commands/argument_reader.hpp"

#include <cmath>
#include <optional>

namespace quorin {
namespace {

using nlohmann::json;

// The largest whole number a page's (double precision) number holds exactly.
constexpr double kLargestExactWholeNumber = 9007199254740991.0;

// A JSON number as a double; nullopt for anything else. Read through typed
// pointers, so nothing here can throw.
std::optional<double> number_of(const json& value) {
  // A float is tried first; integers of either sign are converted to double, so a whole number
  // above 2^53 may round on the way.
  if (const auto* real = value.get_ptr<const json::number_float_t*>()) return *real;
  if (const auto* whole = value.get_ptr<const json::number_integer_t*>()) return static_cast<double>(*whole);
  if (const auto* whole = value.get_ptr<const json::number_unsigned_t*>()) return static_cast<double>(*whole);
  return std::nullopt;
}

}  // namespace

std::string argument_error_text(std::string_view key, std::string_view command, std::string_view cause) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(cause);
  return text;
}

std::string type_mismatch_text(std::string_view expected, const json& value) {
  std::string text = "[json.exception.type_error.302] type must be ";
  text.append(expected).append(", but is ").append(value.type_name());
  return text;
}

Error ArgumentReader::error(std::string_view key, std::string_view cause) const {
  return Error{argument_error_text(key, command_, cause)};
}

Result<const json*> ArgumentReader::find(std::string_view key) const {
  // A non-object argument is treated as having no keys, so it gets the same missing-key error as
  // an absent key, e.g. "invalid args `k` for command `c`: command c missing required key k".
  const auto found = args_.is_object() ? args_.find(key) : args_.end();
  if (found == args_.end()) {
    std::string cause = "command ";
    cause.append(command_).append(" missing required key ").append(key);
    return error(key, cause);
  }
  return &*found;
}

Result<std::string> ArgumentReader::string(std::string_view key) const {
  auto value = find(key);
  if (!value) return value.error();
  const auto* text = (*value)->get_ptr<const std::string*>();
  if (text == nullptr) return error(key, type_mismatch_text("string", **value));
  return *text;
}

Result<double> ArgumentReader::finite_number(std::string_view key) const {
  auto value = find(key);
  if (!value) return value.error();
  const auto number = number_of(**value);
  if (!number) return error(key, type_mismatch_text("number", **value));
  // NaN and the infinities are refused here, after the type check, so they get their own cause
  // rather than a type mismatch.
  if (!std::isfinite(*number)) return error(key, "number must be finite");
  return *number;
}

Result<std::uint64_t> ArgumentReader::whole_number(std::string_view key) const {
  auto value = find(key);
  if (!value) return value.error();
  const auto read = number_of(**value);
  if (!read) return error(key, type_mismatch_text("number", **value));
  const double number = *read;
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
  // For example -1 fails the lower bound, 3.5 fails the floor test and 9007199254740992 exceeds
  // the bound.
  if (!(number >= 0 && number <= kLargestExactWholeNumber && std::floor(number) == number)) {
    return error(key, "number must be a whole number from 0 to 9007199254740991");
  }
  return static_cast<std::uint64_t>(number);
}

const json& ArgumentReader::any(std::string_view key) const {
  // A function-local static, so the returned reference stays valid after this call returns.
  static const json absent;
  const auto found = args_.is_object() ? args_.find(key) : args_.end();
  return found == args_.end() ? absent : *found;
}

Result<std::string> read_string_argument(const json& args, std::string_view key, std::string_view command) {
  return ArgumentReader(args, command).string(key);
}

}  // namespace quorin
