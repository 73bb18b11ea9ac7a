/*
 * Tests the two text steps applied to request paths. url::percent_decode turns each "%" followed
 * by two hex digits, in either case, into that byte, and leaves any other "%" as written.
 * decode_utf8_with_replacement swaps each decoder error for one U+FFFD, and is_valid_utf8 is true
 * exactly when that decoding would change nothing.
 */
#include "core/built_in_files/text_decoding.hpp"
#include "core/url/percent_encoding.hpp"

#include <gtest/gtest.h>

namespace quorin {
namespace {

using namespace std::string_view_literals;

TEST(PercentDecode, DecodesOnlyCompleteHexEscapes) {
  struct Case {
    std::string_view input;
    std::string_view output;
  };
  // In "%%41" the first "%" is not followed by two hex digits, so it stays, and the scan goes on
  // at the next "%".
  const Case cases[] = {
      {"/assets/%69ndex.js", "/assets/index.js"},
      {"%4a%4A", "JJ"},
      {"a%2Fb", "a/b"},
      {"%E6%BE%88", "\xE6\xBE\x88"},
      {"%00", "\0"sv},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"100%", "100%"},
      {"%%41", "%A"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(url::percent_decode(c.input), c.output);
  }
}

TEST(Utf8Decoding, ReplacesEachDecoderErrorWithOneReplacementCharacter) {
  constexpr std::string_view kFffd = "\xEF\xBF\xBD";
  struct Case {
    std::string_view name;
    std::string input;
    std::string output;
  };
  const std::string r(kFffd);
  // An overlong form, a surrogate or a value above U+10FFFF gives one U+FFFD per byte, because its
  // second byte is already out of range. A sequence cut short gives one U+FFFD for the whole cut
  // part, and the ASCII byte that cuts it is kept.
  const Case cases[] = {
      {"ascii", "index.html", "index.html"},
      {"three-byte", "\xE6\xBE\x88\xE5\xB1\xBF", "\xE6\xBE\x88\xE5\xB1\xBF"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lone continuation byte", "a\x80z", "a" + r + "z"},
      {"invalid lead byte", "\xFF\xFE", r + r},
      {"truncated at the end", "a\xE6\xBE", "a" + r},
      {"broken by an ASCII byte, which is kept", "\xE6\xBE" "A", r + "A"},
      {"overlong two-byte form", "\xC0\x80", r + r},
      {"overlong three-byte form", "\xE0\x80\x80", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"latin-1 text", "caf\xE9!", "caf" + r + "!"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_utf8_with_replacement(c.input), c.output);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.output);
  }
}

}  // namespace
}  // namespace quorin
