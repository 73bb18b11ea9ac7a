/*
 * Builds and reads the framed message that a second launch sends. format_hand_over_message joins
 * the working directory and arguments with NUL bytes and can put a token frame first.
 * HandOverReader buffers the incoming bytes and checks each frame head against the limit for its
 * kind. It then passes whole frames to take_frame, which keeps the token and parses the hand-over
 * with parse_hand_over.
 */
#include "platform/linux/hand_over_message.hpp"

#include <glib.h>

#include <cstring>

namespace quorin::platform {
namespace {

struct FrameHead {
  std::uint32_t kind;
  std::uint32_t length;
};
// The head is copied to and from raw bytes as it is, so the struct must have no padding.
static_assert(sizeof(FrameHead) == kFrameHeadBytes);

std::string frame(std::uint32_t kind, std::string_view body) {
  const FrameHead head{kind, static_cast<std::uint32_t>(body.size())};
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  bytes.append(body);
  return bytes;
}

// The largest body a frame of `kind` may announce; 0 for kinds not spoken here.
std::size_t body_limit(std::uint32_t kind) {
  switch (kind) {
    case kHandOverKind:
    case kLegacyHandOverKind:
      return kMaxHandOverBytes;
    case kActivationTokenKind:
      return kMaxActivationTokenBytes;
    default:
      return 0;
  }
}

}  // namespace

std::optional<SecondLaunch> parse_hand_over(std::uint32_t kind, std::string_view bytes) {
  char separator = 0;
  if (kind == kHandOverKind) {
    separator = '\0';
  } else if (kind == kLegacyHandOverKind) {
    separator = '|';
  } else {
    return std::nullopt;
  }
  SecondLaunch hand_over;
  // For example, the legacy body "/tmp|x|" gives the directory "/tmp" and the arguments "x" and
  // "". A body with no separator gives no arguments.
  std::size_t end = bytes.find(separator);
  hand_over.working_directory = std::string(bytes.substr(0, end));
  while (end != std::string_view::npos) {
    const std::size_t start = end + 1;
    end = bytes.find(separator, start);
    hand_over.arguments.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return hand_over;
}

bool usable_activation_token(std::string_view token) {
  if (token.empty() || token.size() > kMaxActivationTokenBytes || !g_utf8_validate_len(token.data(), token.size(), nullptr)) return false;
  // Bytes below 0x20 and DEL are refused. Bytes above 0x7F are allowed, since the text has already
  // passed the UTF-8 check.
  for (const char byte : token) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string format_hand_over_message(const SecondLaunch& hand_over) {
  // For example, the directory "/home" with the arguments "a" and "b" makes the 9-byte body
  // "/home\0a\0b".
  std::string body = hand_over.working_directory;
  for (const auto& argument : hand_over.arguments) {
    body.push_back('\0');
    body += argument;
  }
  std::string message;
  if (usable_activation_token(hand_over.activation_token)) {
    message = frame(kActivationTokenKind, hand_over.activation_token);
  }
  return message + frame(kHandOverKind, body);
}

HandOverReader::State HandOverReader::feed(std::string_view bytes) {
  if (state_ != State::NeedMore) return state_;
  pending_.append(bytes);
  take_frames();
  return state_;
}

void HandOverReader::take_frames() {
  // The loop stops once the state settles, so any bytes after a Complete message stay unread in
  // pending_.
  while (state_ == State::NeedMore && pending_.size() >= kFrameHeadBytes) {
    FrameHead head{};
    std::memcpy(&head, pending_.data(), sizeof head);
    // The head is judged before its body is waited for, so a peer cannot make
    // this side hold more than one frame's limit.
    const std::size_t limit = body_limit(head.kind);
    if (limit == 0 || head.length > limit) {
      state_ = State::Malformed;
      return;
    }
    const std::size_t frame_bytes = kFrameHeadBytes + head.length;
    // A frame that is still short of its body waits for the next feed, and nothing is consumed.
    if (pending_.size() < frame_bytes) return;
    take_frame(head.kind, std::string_view(pending_).substr(kFrameHeadBytes, head.length));
    pending_.erase(0, frame_bytes);
  }
}

void HandOverReader::take_frame(std::uint32_t kind, std::string_view body) {
  // An unusable token is stored as an empty string, which still sets token_, so any second token
  // frame is refused.
  if (kind == kActivationTokenKind) {
    // One token, before the hand-over itself.
    if (token_) {
      state_ = State::Malformed;
      return;
    }
    // A token that cannot be used is left out; the hand-over still counts.
    token_ = usable_activation_token(body) ? std::string(body) : std::string();
    return;
  }
  hand_over_ = parse_hand_over(kind, body);
  if (!hand_over_) {
    state_ = State::Malformed;
    return;
  }
  // A hand-over that has no token frame before it gets an empty token.
  hand_over_->activation_token = token_.value_or(std::string());
  state_ = State::Complete;
}

}  // namespace quorin::platform
