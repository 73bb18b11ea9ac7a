/*
 * Tests the permission table built for one platform domain: which page origins, window labels and
 * operations it admits, how its stored grants are shaped, which domains it refuses to build from,
 * the defaults used when compiling pattern source text, and the page-verdict cache. Before each
 * fixture test a table is built for the test domain. Most checks turn a URL into a PageOrigin with
 * page_origin_of, or into a PageVerdict, and ask allows(operation, window, origin), so every
 * verdict goes through the same lookup. granted_operations gathers the four groups of operations
 * the table must grant, and both the admitting and the refusing tests iterate that list.
 */
#include "core/permissions/permission_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/permissions/operations.hpp"

namespace quorin {
namespace {

// The fixture builds its table for this domain, and every URL case below is written against it.
constexpr std::string_view kDomain = "quorin.test";
// This is the only window label the grants name; the refusal test tries near-misses of it such as
// "Main" and "main ".
constexpr std::string_view kMain = "main";

std::vector<std::string_view> granted_operations() {
  std::vector<std::string_view> all;
  // The four arrays can differ in length, so each is wrapped in a span to give them one common
  // type that a braced list can hold and the loop can walk.
  for (auto group : {std::span<const std::string_view>(operations::kDesktopUpdatePermissionCommands),
                     std::span<const std::string_view>(operations::kEventOperations),
                     std::span<const std::string_view>(operations::kWindowActions),
                     std::span<const std::string_view>(operations::kWindowStateOperations)}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

class PermissionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = PermissionTable::build(kDomain);
    // A fatal failure in SetUp stops gtest from running the test body, so table_ is always engaged
    // in every body that runs.
    ASSERT_TRUE(built.ok()) << built.error().text;
    // The optional lets the fixture exist before any table has been built, because build hands
    // back a table only on success.
    table_.emplace(std::move(*built));
  }
  std::optional<PermissionTable> table_;
};

// One URL and whether the table must admit it; both the origin test and the verdict-cache test use
// this shape.
struct OriginCase {
  const char* url;
  bool admitted;
};

// Each URL is checked against every granted operation for window "main", so an origin must be
// admitted for all of them or for none.
TEST_F(PermissionTableTest, AdmitsThePlatformAndBuiltInContentOnly) {
  const OriginCase cases[] = {
      {"https://connect.quorin.test/", true},            // the connect page
      {"https://t1.quorin.test/home", true},             // a tenant host
      {"https://a.b.quorin.test/x", true},               // two levels down
      {"https://quorin.test/", true},                    // the domain itself
      {"https://quorin.test", true},
      {"quorin://localhost", true},                      // built-in content
      {"quorin://localhost/index.html", true},
      {"https://t1.quorin.test/a/b?c=d&e#frag", true},   // any path, query, fragment
      {"https://t1.quorin.test/?", true},
      {"https://T1.QUORIN.Test/Home", true},             // capitals in the host
      {"https://user:pw@t1.quorin.test/", true},         // any credentials
      {"https://t1.quorin.test:443/", true},             // the default port spelled out
      // Hosts the page view loads under the URL Standard's IDNA rules.
      {"https://\u2603.quorin.test/", true},                          // a symbol
      {"https://-lead.\u4F8B\u5B50.quorin.test/", true},             // leading hyphen
      {"https://xn--n3h.quorin.test/", true},                          // the same in Punycode
      {"https://a23456789012345678901234567890123456789012345678901234567890123\u2603.quorin.test/", true},  // a label over 63
      {"https://\u2603.quorin.test.evil.example/", false},
      {"https://t1.quorin.test./", false},               // a trailing dot is another host name
      {"http://t1.quorin.test/", false},                 // not https
      {"http://quorin.test/", false},
      {"https://t1.quorin.test:8443/", false},           // another port
      {"https://quorin.test:80/", false},
      {"https://evilquorin.test/", false},               // suffix without a dot
      {"https://quorin.test.evil.com/", false},
      {"https://t1.other.test/", false},                 // other domains
      {"https://quorin.cn/", false},
      {"wss://t1.quorin.test/", false},
      {"", false},                                       // empty URL
      {"not a url", false},
      {"quorin://evil", false},                          // built-in look-alikes
      {"quorin://localhost.evil/", false},
      {"quorin://localhostx/", false},
      {"https://localhost/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The origin is computed once per URL, and the inner loop then reuses it for every operation.
    const PageOrigin origin = page_origin_of(c.url);
    for (std::string_view operation : granted_operations()) {
      // The two nested traces make a failure report both the URL and the operation.
      SCOPED_TRACE(std::string(operation));
      EXPECT_EQ(table_->allows(operation, kMain, origin), c.admitted);
    }
  }
}

// Even an admitted page gets nothing through a wrong window label, and operations outside the four
// granted groups are refused and have no grants at all.
TEST_F(PermissionTableTest, RefusesOtherWindowsAndOperations) {
  const PageOrigin admitted_pages[] = {page_origin_of("https://t1.quorin.test/"),
                                       page_origin_of("quorin://localhost/index.html")};
  // The label must match exactly: case, an extra suffix, an empty label, another name and a
  // trailing space are all refused.
  const std::string_view other_windows[] = {"Main", "main2", "", "settings", "main "};
  // These are operations outside the granted groups plus near-misses in case, a trailing space, an
  // empty name and a wildcard-looking name, so lookup must neither normalise names nor treat them
  // as globs.
  const std::string_view refused_operations[] = {
      operations::kWindowShow, operations::kWindowHide, operations::kWindowMaximize,
      operations::kWindowUnmaximize, operations::kWindowSetTitle, operations::kAppVersion,
      operations::kAppName, operations::kNotificationIsPermissionGranted,
      operations::kNotificationRequestPermission, operations::kNotificationNotify,
      operations::kNotificationRegisterActionTypes, operations::kNotificationGetPending,
      operations::kNotificationGetActive, operations::kNotificationCancel,
      operations::kNotificationRemoveActive, operations::kNotificationRegisterListener,
      "Desktop_version", "desktop_version ", "", "window.*"};
  for (const PageOrigin& page : admitted_pages) {
    SCOPED_TRACE(std::string(page.url));
    for (std::string_view window : other_windows) {
      SCOPED_TRACE("window " + std::string(window));
      for (std::string_view operation : granted_operations()) {
        EXPECT_FALSE(table_->allows(operation, window, page)) << operation;
      }
    }
    for (std::string_view operation : refused_operations) {
      EXPECT_FALSE(table_->allows(operation, kMain, page)) << operation;
      // An unknown operation has an empty grant list, so its refusal comes from having no grants
      // rather than from a failed match.
      EXPECT_TRUE(table_->grants_of(operation).empty()) << operation;
    }
  }
}

// Each granted operation has exactly three grants, in order: built-in content with no URL pattern,
// then the bare domain, then any subdomain. All three name only the "main" window.
TEST_F(PermissionTableTest, HoldsTheThreeGrantsInOrderForEachOperation) {
  // The table's count must equal the count declared next to the operation groups.
  EXPECT_EQ(table_->operation_count(), operations::kGrantedOperationCount);
  for (std::string_view operation : granted_operations()) {
    SCOPED_TRACE(std::string(operation));
    const auto grants = table_->grants_of(operation);
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[0].origin, OriginKind::BuiltIn);
    EXPECT_FALSE(grants[0].pattern.has_value());
    ASSERT_TRUE(grants[1].pattern && grants[2].pattern);
    EXPECT_EQ(grants[1].pattern->hostname(), "quorin.test");
    EXPECT_EQ(grants[2].pattern->hostname(), "*.quorin.test");
    for (const Grant& grant : grants) {
      EXPECT_EQ(grant.window_labels, std::vector<std::string>{"main"});
      // The built-in grant has no pattern, so only the two URL grants reach the field checks
      // below.
      if (!grant.pattern) continue;
      EXPECT_EQ(grant.pattern->protocol(), "https");
      // An empty port matches only the scheme's default port, which is why ":443" is admitted
      // above and ":8443" is not.
      EXPECT_EQ(grant.pattern->port(), "");
      // These wildcards are why any path, query, fragment or credentials pass in the origin cases.
      EXPECT_EQ(grant.pattern->pathname(), "/*");
      EXPECT_EQ(grant.pattern->search(), "*");
      EXPECT_EQ(grant.pattern->hash(), "*");
      EXPECT_EQ(grant.pattern->username(), "*");
      EXPECT_EQ(grant.pattern->password(), "*");
    }
  }
}

TEST(PermissionTableBuild, FailsForADomainThatGivesNoValidPattern) {
  // The domain is refused if it carries a space, a path, a port, a wildcard, braces, credentials,
  // an IP literal, a query, a fragment or a bad percent escape.
  const char* const invalid[] = {"", "exa mple.test", "quorin.test/evil", "quorin.test:8443",
                                 "*.quorin.test", "{quorin}.test", "user@quorin.test", "[::1]",
                                 "quorin.test?x", "quorin.test#x", "a%zz.test"};
  for (const char* domain : invalid) {
    SCOPED_TRACE(domain);
    EXPECT_FALSE(PermissionTable::build(domain).ok());
  }
  // A domain in capitals is the same DNS name.
  auto upper = PermissionTable::build("Quorin.TEST");
  // A domain written in capitals must still build, and the table it gives must admit a lowercase
  // tenant host.
  ASSERT_TRUE(upper.ok());
  EXPECT_TRUE(upper->allows(operations::kDesktopVersion, kMain, page_origin_of("https://t1.quorin.test/")));
}

struct SourceCase {
  const char* source;
  const char* url;
  bool matches;
};

// The shell's defaults when reading a pattern source text.
TEST(RemotePatternSource, AppliesTheShellDefaults) {
  // In the source text, an absent path or a bare "/" path widens to any path, and so does an empty
  // query or hash. A path or query that is given is kept as written. The port stays the default
  // unless a port pattern is written.
  const SourceCase cases[] = {
      {"https://example.com", "https://example.com/any/path?q#f", true},   // absent path, query, hash
      {"https://example.com/", "https://example.com/any/path", true},      // "/" path
      {"https://example.com/?#", "https://example.com/p?q#f", true},       // empty query and hash
      {"https://example.com/a/*", "https://example.com/b", false},         // a given path stays
      {"https://example.com/*?x=1", "https://example.com/?x=2", false},    // a given query stays
      {"https://example.com/*", "https://example.com:444/", false},        // default port only
      {"https://example.com:*/*", "https://example.com:444/", true},       // an explicit port pattern
      {"https://example.com/*", "https://u:p@example.com/", true},         // any credentials
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " ~ " + c.url);
    auto pattern = compile_remote_pattern(c.source);
    ASSERT_TRUE(pattern.ok()) << pattern.error().text;
    // Parsing is asserted separately, so a bad test URL is not reported as a mismatch.
    auto url = url::parse(c.url);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(pattern->test(*url), c.matches);
  }
}

TEST_F(PermissionTableTest, AVerdictFollowsThePageAddressAndItsTable) {
  // Each verdict must match a fresh look at its own address, even when the same address comes back
  // later in the sequence.
  PageVerdictCache cache;
  // The same decisions as a fresh look at each address, through navigations
  // back and forth: no verdict outlives the address it was made for.
  const OriginCase navigations[] = {
      {"https://t1.quorin.test/home", true},  {"https://t1.evil.example/home", false},
      {"quorin://localhost/index.html", true}, {"http://t1.quorin.test/home", false},
      {"https://t1.quorin.test/home", true},  {"https://t1.quorin.test/home#other", true},
      {"", false},
  };
  for (const auto& page : navigations) {
    SCOPED_TRACE(page.url);
    const PageVerdict& verdict = cache.verdict_for(*table_, page.url);
    // The returned verdict always carries the URL just asked for, so a verdict cached for one
    // address is never reused for another. For example, "#other" differs from the previous step
    // only in its fragment, yet it still gets a verdict for its own URL.
    EXPECT_EQ(verdict.url(), page.url);
    EXPECT_EQ(table_->allows(operations::kDesktopNotify, kMain, verdict), page.admitted);
    // Window show is outside the granted groups, so even an admitted verdict must not unlock it.
    EXPECT_FALSE(table_->allows(operations::kWindowShow, kMain, verdict));
  }
  // A verdict made against another table admits nothing there.
  auto other = PermissionTable::build(kDomain);
  ASSERT_TRUE(other.ok());
  // This verdict comes from a second table built from the same domain.
  const PageVerdict foreign = PageVerdict::classify(*other, "https://t1.quorin.test/");
  EXPECT_TRUE(other->allows(operations::kDesktopNotify, kMain, foreign));
  // The test requires a verdict to be bound to the table that made it, so this table refuses it
  // even though it admits the same URL.
  EXPECT_FALSE(table_->allows(operations::kDesktopNotify, kMain, foreign));
  // Classifying that same URL again through the cache, against this table, brings the admission
  // back.
  EXPECT_TRUE(table_->allows(operations::kDesktopNotify, kMain, cache.verdict_for(*table_, foreign.url())));
}

}  // namespace
}  // namespace quorin
