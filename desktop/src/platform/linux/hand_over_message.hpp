#pragma once
// The message a second launch sends to the running instance over the
// hand-over socket, and the reader that takes it apart as its bytes arrive.
//
// A message is one or two frames, each an 8-byte head (kind, then length, both
// 32-bit in this machine's byte order) and `length` bytes:
//   - optionally first, kind kActivationTokenKind: the launcher's activation
//     token (XDG activation or X11 startup id), UTF-8 without control bytes;
//   - then kind kHandOverKind (1543): the working directory, then for each
//     argument a NUL byte and the argument; or the older kind 1542, the same
//     with "|" in place of NUL.
// The running instance answers one byte once it has taken the message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/second_launch.hpp"

namespace quorin::platform {

inline constexpr std::uint32_t kHandOverKind = 1543;
inline constexpr std::uint32_t kLegacyHandOverKind = 1542;
inline constexpr std::uint32_t kActivationTokenKind = 1544;
inline constexpr std::size_t kFrameHeadBytes = 8;
inline constexpr std::size_t kMaxHandOverBytes = 64 * 1024;
inline constexpr std::size_t kMaxActivationTokenBytes = 4 * 1024;
inline constexpr char kHandOverAcknowledged = 1;

// Splits the body of a hand-over frame of the given kind; absent for other kinds.
std::optional<SecondLaunch> parse_hand_over(std::uint32_t kind, std::string_view bytes);

// The whole message for `hand_over`: the token frame when there is a usable
// token, then the kind-1543 frame.
std::string format_hand_over_message(const SecondLaunch& hand_over);

// Whether `token` may travel as an activation token: not empty, within the
// size limit, UTF-8 without control bytes.
bool usable_activation_token(std::string_view token);

class HandOverReader {
 public:
  enum class State { NeedMore, Complete, Malformed };

  // Takes the next bytes from the peer. Once Complete or Malformed, the state
  // stays and later bytes are ignored.
  State feed(std::string_view bytes);
  State state() const { return state_; }
  // The message, once Complete.
  const SecondLaunch& hand_over() const { return *hand_over_; }

 private:
  // Takes complete frames from the front of pending_.
  void take_frames();
  void take_frame(std::uint32_t kind, std::string_view body);

  State state_ = State::NeedMore;
  std::string pending_;
  std::optional<std::string> token_;
  std::optional<SecondLaunch> hand_over_;
};

}  // namespace quorin::platform
