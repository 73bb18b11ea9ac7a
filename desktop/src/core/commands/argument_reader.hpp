#pragma once
// Typed readers for the arguments of a page call. Each reads one key of the
// call's argument object and returns its value or the text the page receives;
// none of them throws, whatever the page sent.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/common/result.hpp"

namespace quorin {

// "invalid args `key` for command `command`: cause"
std::string argument_error_text(std::string_view key, std::string_view command, std::string_view cause);

// The JSON reader's description of a value that is not of the `expected`
// type, e.g. "[json.exception.type_error.302] type must be string, but is null".
std::string type_mismatch_text(std::string_view expected, const nlohmann::json& value);

class ArgumentReader {
 public:
  // `args` may be any JSON value; anything but an object has no keys.
  ArgumentReader(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}

  // A required string.
  Result<std::string> string(std::string_view key) const;
  // A required finite number.
  Result<double> finite_number(std::string_view key) const;
  // A required whole number from 0 to 2^53 - 1, the range a page's numbers hold exactly.
  Result<std::uint64_t> whole_number(std::string_view key) const;
  // Any JSON value; null when the key is absent.
  const nlohmann::json& any(std::string_view key) const;

 private:
  // The value under `key`, or the missing-key error.
  Result<const nlohmann::json*> find(std::string_view key) const;
  Error error(std::string_view key, std::string_view cause) const;

  const nlohmann::json& args_;
  std::string_view command_;
};

// Reads a required string argument; the error text is what the page receives unchanged.
Result<std::string> read_string_argument(const nlohmann::json& args, std::string_view key,
                                         std::string_view command);

}  // namespace quorin
