// The hand-over message between a second launch and the running instance:
// what the sender writes, and how the reader takes it apart as bytes trickle in.

#include "platform/linux/hand_over_message.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorin::platform {
namespace {

// Builds a frame by hand: the 4-byte kind, the 4-byte announced body length, then the body, in
// host byte order. `announced` can differ from body.size() to test the reader's length checks.
std::string frame(std::uint32_t kind, const std::string& body, std::uint32_t announced) {
  std::string bytes(reinterpret_cast<const char*>(&kind), 4);
  bytes.append(reinterpret_cast<const char*>(&announced), 4);
  return bytes + body;
}

std::string frame(std::uint32_t kind, const std::string& body) {
  // Announces the true body length.
  return frame(kind, body, static_cast<std::uint32_t>(body.size()));
}

// Feeds `bytes` one at a time, as the slowest peer would send them.
HandOverReader::State feed_bytewise(HandOverReader& reader, const std::string& bytes) {
  // One byte per feed makes the reader handle every possible split point inside heads and bodies.
  for (char byte : bytes) reader.feed(std::string_view(&byte, 1));
  return reader.state();
}

TEST(HandOverMessage, WhatTheSenderWritesTheReaderGetsBack) {
  // A token of exactly the limit must get through; one byte more is dropped.
  const std::string long_token(kMaxActivationTokenBytes, 't');
  struct Case {
    const char* name;
    SecondLaunch sent;
    std::string token_received;
  } cases[] = {
      {"arguments and a token", {"/home/u", {"--flag", "a b", "引数", ""}, "launch-token_123"}, "launch-token_123"},
      {"no token", {"/home/u", {}, ""}, ""},
      {"no working directory", {"", {"x"}, ""}, ""},
      {"token at the size limit", {"/", {}, long_token}, long_token},
      {"token over the size limit is left out", {"/", {}, long_token + "t"}, ""},
      {"token with a control byte is left out", {"/", {}, "a\nb"}, ""},
      {"token that is no UTF-8 is left out", {"/", {}, "a\xff"}, ""},
  };
  // Each case round-trips through the sender's format and a byte-wise feed. Only the token may
  // differ from what was sent: it is dropped when it is too long, contains a control byte or is
  // not UTF-8, while the directory and arguments still arrive.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandOverReader reader;
    ASSERT_EQ(feed_bytewise(reader, format_hand_over_message(c.sent)), HandOverReader::State::Complete);
    EXPECT_EQ(reader.hand_over().working_directory, c.sent.working_directory);
    EXPECT_EQ(reader.hand_over().arguments, c.sent.arguments);
    EXPECT_EQ(reader.hand_over().activation_token, c.token_received);
  }
}

// The head alone decides: a too-large announced length is refused although no body follows. A
// token frame alone leaves the reader waiting for a hand-over frame.
TEST(HandOverMessage, ReaderJudgesEachFrameByItsHead) {
  struct Case {
    const char* name;
    std::string bytes;
    HandOverReader::State state;
  } cases[] = {
      {"older kind split at bars", frame(kLegacyHandOverKind, "/dir|a|b"), HandOverReader::State::Complete},
      {"unknown kind", frame(7, "abc"), HandOverReader::State::Malformed},
      {"oversized hand-over, refused before its body", frame(kHandOverKind, "", kMaxHandOverBytes + 1),
       HandOverReader::State::Malformed},
      {"oversized token", frame(kActivationTokenKind, "", kMaxActivationTokenBytes + 1),
       HandOverReader::State::Malformed},
      {"two tokens", frame(kActivationTokenKind, "a") + frame(kActivationTokenKind, "b") + frame(kHandOverKind, ""),
       HandOverReader::State::Malformed},
      {"shorter than announced", frame(kHandOverKind, "cut", 10), HandOverReader::State::NeedMore},
      {"a token alone", frame(kActivationTokenKind, "t"), HandOverReader::State::NeedMore},
      {"half a head", std::string("\x07\x06\0\0", 4), HandOverReader::State::NeedMore},
  };
  // NeedMore means the reader still waits for bytes, Malformed that it gave up, Complete that a
  // hand-over was read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandOverReader reader;
    EXPECT_EQ(feed_bytewise(reader, c.bytes), c.state);
  }

  HandOverReader legacy;
  // The legacy body is split at '|': the first piece is the working directory and the rest are the
  // arguments.
  legacy.feed(frame(kLegacyHandOverKind, "/dir|a|b"));
  EXPECT_EQ(legacy.hand_over().working_directory, "/dir");
  EXPECT_EQ(legacy.hand_over().arguments, (std::vector<std::string>{"a", "b"}));
}

TEST(HandOverMessage, BytesAfterTheMessageChangeNothing) {
  HandOverReader reader;
  const SecondLaunch sent{"/w", {"a"}, "tok"};
  // The reader stops at the end of the first message, so extra bytes in the same feed or in later
  // feeds leave its state and result unchanged.
  ASSERT_EQ(reader.feed(format_hand_over_message(sent) + "trailing garbage"), HandOverReader::State::Complete);
  EXPECT_EQ(reader.feed("more"), HandOverReader::State::Complete);
  EXPECT_EQ(reader.hand_over().activation_token, "tok");
}

}  // namespace
}  // namespace quorin::platform
