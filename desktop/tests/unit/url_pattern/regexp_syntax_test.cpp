// ECMAScript expressions of URL patterns, rewritten for the linear-time
// engine, keep their ECMAScript meaning; what only a backtracking engine can
// run is refused.

#include "core/url_pattern/regexp_syntax.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace quorin::url_pattern {
namespace {

struct MatchCase {
  const char* ecmascript;
  const char* input;
  bool matches;
};

bool full_match(const std::string& expression, std::string_view input) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  const re2::RE2 engine(expression, options);
  EXPECT_TRUE(engine.ok()) << expression << ": " << engine.error();
  return re2::RE2::FullMatch(input, engine);
}

TEST(RegexpSyntax, KeepsTheEcmascriptMeaning) {
  const MatchCase cases[] = {
      {".", "\n", false},          // "." stops at line terminators...
      {".", "\u2028", false},
      {".", "\u00E9", true},       // ...and takes a whole code point
      {"\\s", "\u3000", true},     // ECMAScript white space, beyond ASCII
      {"\\s", "\uFEFF", true},
      {"\\S", "\u00A0", false},
      {"[\\s]", "\u00A0", true},
      {"[^\\S]", "\u2029", true},
      {"[]", "a", false},          // matches nothing
      {"[^]", "\n", true},         // matches anything
      {"\\u0041", "A", true},
      {"\\u{1F600}", "\U0001F600", true},
      {"\\uD83D\\uDE00", "\U0001F600", true},  // a surrogate pair is one code point
      {"[\\b]", "\b", true},       // backspace inside a class
      {"\\/", "/", true},
      {"[\\d&&[0-1]]", "0", true},  // "v" flag: intersection
      {"[\\d&&[0-1]]", "3", false},
      {"[[a-z]--a]", "z", true},    // "v" flag: subtraction
      {"[[a-z]--a]", "a", false},
      {"[^[a-c][x-z]]", "d", true},  // a negated union of nested classes
      {"[^[a-c][x-z]]", "y", false},
      {"[\\-a]", "-", true},
      {"(?:ab)+", "abab", true},
      {"(?<word>a+)", "aa", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ecmascript);
    auto rewritten = linear_time_regexp(c.ecmascript);
    ASSERT_TRUE(rewritten.ok()) << rewritten.error().text;
    EXPECT_EQ(full_match(*rewritten, c.input), c.matches) << *rewritten;
  }
  // Hex, control and NUL escapes (NUL passed with its length).
  auto escapes = linear_time_regexp("\\x41\\cJ\\0");
  ASSERT_TRUE(escapes.ok());
  EXPECT_TRUE(full_match(*escapes, std::string_view("A\n\0", 3)));
}

TEST(RegexpSyntax, RefusesWhatLinearTimeCannotRunAndVFlagErrors) {
  const char* const refused[] = {
      "(?=a)a", "(?!a)b", "(?<=a)b", "(?<!a)b",  // lookaround
      "(?:a)\\1", "\\k<name>",                    // backreferences
      "\\m", "\\-", "\\01",                      // escapes the "v" flag makes errors
      "[a", "a]", "[(]", "[a&&]", "[z-a]",       // broken classes
      "\\u{110000}", "\\u12",
  };
  for (const char* expression : refused) {
    SCOPED_TRACE(expression);
    EXPECT_FALSE(linear_time_regexp(expression).ok());
  }
  // Nested classes stop at a depth far beyond use, before the stack does.
  EXPECT_FALSE(linear_time_regexp(std::string(1000, '[') + "a" + std::string(1000, ']')).ok());
  EXPECT_TRUE(linear_time_regexp("[[[a]]]").ok());
}

}  // namespace
}  // namespace quorin::url_pattern
