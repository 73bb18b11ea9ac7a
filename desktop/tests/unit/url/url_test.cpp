#include "core/url/url.hpp"
#include "core/url/host.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorin::url {
namespace {

struct ParseCase {
  const char* input;
  const char* base;  // nullptr: no base
  const char* href;  // nullptr: parsing fails
};

Result<Url> parse_case(const ParseCase& c) {
  if (!c.base) return parse(c.input);
  auto base = parse(c.base);
  EXPECT_TRUE(base.ok()) << c.base;
  return parse(c.input, &*base);
}

TEST(UrlParse, SerialisesKnownInputs) {
  const ParseCase cases[] = {
      // Scheme and host lower-cased, default port elided, empty path becomes "/".
      {"HTTPS://Example.COM:443", nullptr, "https://example.com/"},
      {"http://example.com:8080/a?b#c", nullptr, "http://example.com:8080/a?b#c"},
      {"  http://example.com/\t\n  ", nullptr, "http://example.com/"},
      {"http://ex\tam\nple.com/", nullptr, "http://example.com/"},
      {"http://example.com:0080/", nullptr, "http://example.com/"},
      {"https://example.com:/", nullptr, "https://example.com/"},
      // User info, percent-encoded with the userinfo set.
      {"https://us er:p@ss@host/", nullptr, "https://us%20er:p%40ss@host/"},
      {"https://user:@host/", nullptr, "https://user@host/"},
      // Dot segments, %2e forms and backslashes in special URLs.
      {"http://h/a/./b/../c", nullptr, "http://h/a/c"},
      {"http://h/a/%2e%2E/b/%2e", nullptr, "http://h/b/"},
      {"http://h\\a\\..\\b", nullptr, "http://h/b"},
      {"http://h/../../x", nullptr, "http://h/x"},
      // Percent-encode sets of path, query (special and not) and fragment.
      {"http://h/a b\"<>`{}?q 'x#f `<", nullptr, "http://h/a%20b%22%3C%3E%60%7B%7D?q%20%27x#f%20%60%3C"},
      {"foo://h/?'", nullptr, "foo://h/?'"},
      {"http://h/caf\xC3\xA9", nullptr, "http://h/caf%C3%A9"},
      // IDNA, IPv4 number forms, IPv6 compression.
      {"https://B\xC3\xBC" "cher.example/", nullptr, "https://xn--bcher-kva.example/"},
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://2130706433/", nullptr, "http://127.0.0.1/"},
      {"http://0177.0.0.01/", nullptr, "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
      {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
      {"http://%41.com/", nullptr, "http://a.com/"},
      // Non-special and opaque URLs.
      {"foo://Host:80/p", nullptr, "foo://Host:80/p"},
      {"mailto:Someone@Example.com", nullptr, "mailto:Someone@Example.com"},
      {"data:text/plain,a b", nullptr, "data:text/plain,a b"},
      {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
      {"foo:/..//p", nullptr, "foo:/.//p"},
      // File URLs and drive letters.
      {"file:///C|/x", nullptr, "file:///C:/x"},
      {"file://localhost/etc", nullptr, "file:///etc"},
      {"file:c:\\a\\..\\..", nullptr, "file:///c:/"},
      // Relative references.
      {"../d?x", "http://h/a/b/c", "http://h/a/d?x"},
      {"//other/p", "https://h/a", "https://other/p"},
      {"?q", "http://h/a/b#f", "http://h/a/b?q"},
      {"#f", "mailto:x", "mailto:x#f"},
      {"", "http://h/a?b#c", "http://h/a?b"},
      {"/x", "file:///C:/a/b", "file:///C:/x"},
      {"http:g", "http://h/a/", "http://h/a/g"},
      // Failures.
      {"", nullptr, nullptr},
      {"no-scheme", nullptr, nullptr},
      {"http://", nullptr, nullptr},
      {"http://a b/", nullptr, nullptr},
      {"http://h:65536/", nullptr, nullptr},
      {"http://h:8a/", nullptr, nullptr},
      {"http://user@/", nullptr, nullptr},
      {"http://[::1/", nullptr, nullptr},
      {"http://[1:2:3]/", nullptr, nullptr},
      {"http://1.2.3.256/", nullptr, nullptr},
      {"http://1.2.3.4.5/", nullptr, nullptr},
      {"http://h%00x/", nullptr, nullptr},
      {"http://a^b/", nullptr, nullptr},
      {"foo://a<b/", nullptr, nullptr},
      {"x", "mailto:y", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + (c.base ? std::string(" against ") + c.base : ""));
    auto url = parse_case(c);
    if (!c.href) {
      EXPECT_FALSE(url.ok()) << url->href();
      continue;
    }
    ASSERT_TRUE(url.ok()) << url.error().text;
    EXPECT_EQ(url->href(), c.href);
    // A serialised URL parses back to itself.
    auto again = parse(url->href());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->href(), c.href);
  }
}

TEST(UrlParse, ExposesComponents) {
  auto url = parse("https://u:p@Sub.Example.com:8443/a/b?q=1#frag");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, std::optional<std::string>("sub.example.com"));
  EXPECT_EQ(url->port, std::optional<std::uint16_t>(8443));
  EXPECT_EQ(url->path, "/a/b");
  EXPECT_EQ(url->query, std::optional<std::string>("q=1"));
  EXPECT_EQ(url->fragment, std::optional<std::string>("frag"));

  auto bare = parse("https://example.com");
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->port.has_value());
  EXPECT_EQ(bare->path, "/");
  EXPECT_FALSE(bare->query.has_value());
  EXPECT_FALSE(bare->fragment.has_value());

  auto empty_parts = parse("https://example.com/?#");
  ASSERT_TRUE(empty_parts.ok());
  EXPECT_EQ(empty_parts->query, std::optional<std::string>(""));
  EXPECT_EQ(empty_parts->fragment, std::optional<std::string>(""));

  auto opaque = parse("mailto:a@b");
  ASSERT_TRUE(opaque.ok());
  EXPECT_FALSE(opaque->host.has_value());
  EXPECT_EQ(opaque->path, "a@b");
  EXPECT_TRUE(opaque->has_opaque_path());
}

std::string labels(std::string_view label, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::string(label) + ".";
  return out;
}

// Domain to ASCII with the URL Standard's options. Domains of many labels go
// to ICU in chunks: the Bidi rule still spans the whole domain.
TEST(DomainToAscii, FollowsTheUrlStandardOptions) {
  const struct {
    std::string domain;
    std::optional<std::string> ascii;
  } table[] = {
      {"Example.COM", "example.com"},
      {"\u2603.quorin.test", "xn--n3h.quorin.test"},                           // symbols: no STD3 rules
      {"-lead.\u4F8B\u5B50.quorin.test", "-lead.xn--fsqu00a.quorin.test"},      // CheckHyphens off
      {"ab--c.\u00DF", "ab--c.xn--zca"},                                      // non-transitional
      {std::string(70, 'x') + "\u00DF.test", "xn--" + std::string(70, 'x') + "-ztf.test"},  // no length limit
      {"a\u200D.example", std::nullopt},                                      // CheckJoiners
      {"1.\u05D0", std::nullopt},                                             // CheckBidi
      {"", std::nullopt},
      {"\u00AD", std::nullopt},                                               // maps to nothing
      {labels("a", 100) + "\u05D0", labels("a", 100) + "xn--4db"},
      {"1." + labels("a", 99) + "b", "1." + labels("a", 99) + "b"},           // no right-to-left label
      {"1." + labels("a", 99) + "\u05D0", std::nullopt},                      // Bidi across chunks
      {"\u05D0." + labels("a", 99) + "1", std::nullopt},
      {labels("\u00DF", 130) + "b", labels("xn--zca", 130) + "b"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.domain.substr(0, 40));
    auto ascii = domain_to_ascii(c.domain);
    ASSERT_EQ(ascii.ok(), c.ascii.has_value());
    if (c.ascii) {
      EXPECT_EQ(*ascii, *c.ascii);
    }
  }
}

}  // namespace
}  // namespace quorin::url
