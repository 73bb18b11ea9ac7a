// The parsed-URL test() (no groups asked for) must agree with exec() (every
// group) everywhere.

#include <gtest/gtest.h>

#include <string>

#include "core/url/url.hpp"
#include "core/url_pattern/url_pattern.hpp"

namespace quorin::url_pattern {
namespace {

// Each case is one pattern string, one URL and the match result expected from both exec() and
// test().
struct Case {
  const char* pattern;
  const char* url;
  bool matches;
};

// Each case builds the pattern from its constructor string and parses the URL. It then checks
// exec() on the URL text, where a present value means a match, and test() on the parsed URL
// against the same expectation. SCOPED_TRACE labels any failure with "pattern ~ url".
TEST(UrlPattern, ParsedUrlTestAgreesWithExec) {
  const Case cases[] = {
      {"https://example.com/*", "https://example.com/", true},
      {"https://example.com/*", "https://example.com/a/b?q#f", true},
      {"https://example.com/*", "https://example.com:8443/", false},
      {"https://example.com/*", "http://example.com/", false},
      {"https://*.example.com/*", "https://a.b.example.com/x", true},
      {"https://*.example.com/*", "https://example.com/x", false},
      {"https://*.example.com/*", "https://evilexample.com/x", false},
      // "*" also matches the empty text.
      {"https://*.example.com/*", "https://.example.com/x", true},
      {"https://a*b*c.test/x", "https://abbbc.test/x", true},
      {"https://a*b*c.test/x", "https://abcb.test/x", false},
      {"https://a*bc*bc.test/x", "https://abcbc.test/x", true},
      {"https://example.com/a/*/c", "https://example.com/a/b/c", true},
      {"https://example.com/a/*/c", "https://example.com/a/c", false},
      // Named groups and regular expressions.
      {"https://example.com/:id", "https://example.com/42", true},
      {"https://example.com/:id", "https://example.com/42/x", false},
      {"https://example.com/(\\d+)", "https://example.com/42", true},
      {"https://example.com/(\\d+)", "https://example.com/x", false},
      {"https://example.com/foo{s}?", "https://example.com/foos", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.url);
    auto pattern = UrlPattern::create(std::string(c.pattern));
    ASSERT_TRUE(pattern.ok()) << pattern.error().text;
    auto url = url::parse(c.url);
    ASSERT_TRUE(url.ok());
    auto executed = pattern->exec(std::string(c.url));
    ASSERT_TRUE(executed.ok());
    // exec() returns a result holding an optional. ok() means no error, and has_value() means a
    // match.
    EXPECT_EQ(executed->has_value(), c.matches);
    EXPECT_EQ(pattern->test(*url), c.matches);
  }
}

TEST(UrlPattern, IgnoreCaseAppliesToWildcardsAndRegexp) {
  UrlPatternInit init;
  init.pathname = "/Admin/*";
  auto sensitive = UrlPattern::create(init);
  auto insensitive = UrlPattern::create(init, std::nullopt, UrlPatternOptions{IgnoreCase::Yes});
  ASSERT_TRUE(sensitive.ok());
  ASSERT_TRUE(insensitive.ok());
  auto url = url::parse("https://h/ADMIN/x");
  ASSERT_TRUE(url.ok());
  EXPECT_FALSE(sensitive->test(*url));
  EXPECT_TRUE(insensitive->test(*url));
  EXPECT_TRUE(*insensitive->test(std::string("https://h/admin/x")));
}

// Every constructor string must make create() fail. Its trailing comment gives the reason it is
// rejected.
TEST(UrlPattern, ReportsConstructionErrors) {
  const char* const invalid[] = {
      "example.com/*",            // no protocol and no base URL
      "https://example.com/(",    // unbalanced regexp group
      "https://example.com/:a/:a",  // duplicate group name
      "https://exa mple.com/*",   // forbidden host code point
      "https://example.com/((?=a)a)",  // lookaround: no linear-time match
      "https://example.com/((?:a)\\1)",  // backreference: no linear-time match
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UrlPattern::create(std::string(text)).ok());
  }
}

}  // namespace
}  // namespace quorin::url_pattern
