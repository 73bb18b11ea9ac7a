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

// A call that does not come from this start's bridge script.
inline constexpr char kCallRefusedText[] = "call refused: it does not carry this shell's call key";

// A call that the shell failed to run to its end (an internal failure, such
// as memory running out); the shell itself keeps running.
inline constexpr char kShellFailedText[] = "the shell could not complete the call";

// A call that the shell let go of without answering.
inline constexpr char kCallDroppedText[] = "the shell dropped the call";

}  // namespace quorin
