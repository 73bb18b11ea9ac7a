#pragma once
// Rejection texts that the bridge makes for calls the shell does not run.

#include <string>
#include <string_view>

namespace quorin {

// A name that no handler knows.
inline std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

// A call that the page permissions refuse.
inline std::string command_not_allowed_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace quorin
