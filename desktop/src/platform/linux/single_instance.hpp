#pragma once
// One running instance per user. The first process holds an exclusive lock
// named after the application identifier + "-sim" and listens on a Unix socket
// beside it; a later process hands its working directory and arguments over
// through that socket and ends.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "core/common/result.hpp"

namespace quorin::platform {

// Message kinds of the hand-over: 1543 carries NUL-separated UTF-8 text, the
// older 1542 "|"-separated text.
inline constexpr unsigned kHandOverKind = 1543;
inline constexpr unsigned kLegacyHandOverKind = 1542;
inline constexpr int kFindAttempts = 40;
inline constexpr int kFindPauseMs = 25;
inline constexpr int kDeliveryTimeoutMs = 10'000;
inline constexpr std::size_t kMaxHandOverBytes = 64 * 1024;

using SecondInstanceHandler = std::function<void(std::vector<std::string> arguments, std::string working_directory)>;

struct HandOver {
  std::string working_directory;
  std::vector<std::string> arguments;
};

// Splits a hand-over message of the given kind; absent for unknown kinds.
std::optional<HandOver> parse_hand_over(unsigned kind, std::string_view bytes);
// The bytes of a kind-1543 message.
std::string format_hand_over(const HandOver& hand_over);

class SingleInstance {
 public:
  enum class Role { First, Second };

  // Takes the lock, or hands over to the running instance when another
  // process holds it (Role::Second: the caller then ends with exit code 0).
  static Result<std::unique_ptr<SingleInstance>> start(const std::string& identifier, SecondInstanceHandler handler);
  ~SingleInstance();

  Role role() const { return role_; }

 private:
  SingleInstance() = default;
  static int on_connection(int fd, unsigned condition, void* self);
  void serve_one(int listener);

  Role role_ = Role::First;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::string socket_path_;
  SecondInstanceHandler handler_;
};

}  // namespace quorin::platform
