/*
 * Tests how serve_built_in_content answers an address from a built-in file table. Query and
 * fragment are cut off, percent escapes are decoded and invalid UTF-8 is replaced. The path is
 * then tried as a file, as a ".html" page and as a directory's index. It falls back to index.html
 * when nothing matches or a stream does not decode. Every response carries only the origin and
 * content-type headers. Only an entry page that cannot be decoded gives a 500 with a plain-text
 * message.
 */
#include "core/built_in_files/serve_built_in_content.hpp"

#include <gtest/gtest.h>

#include "core/built_in_files/built_in_content_address.hpp"
#include "fixture_table.hpp"

namespace quorin {
namespace {

using fixtures::bytes_of;
using fixtures::fixture_built_in_files;
using fixtures::fixture_file;

// The origin passed to every call, which must come back unchanged in Access-Control-Allow-Origin.
constexpr std::string_view kOrigin = "https://connect.quorin.test";

// Appends a path to the built-in content address, for example at("/sw.js").
std::string at(std::string_view path) { return std::string(kBuiltInContentAddress) + std::string(path); }

void expect_only_the_two_headers(const BuiltInResponse& response, std::string_view content_type) {
  // The origin header comes first and the content type second, with no other headers and no
  // Content-Security-Policy.
  ASSERT_EQ(response.headers.size(), 2U);
  EXPECT_EQ(response.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(response.headers[0].second, kOrigin);
  EXPECT_EQ(response.headers[1].first, "Content-Type");
  EXPECT_EQ(response.headers[1].second, content_type);
  EXPECT_TRUE(response.header("Content-Security-Policy").empty());
}

TEST(ServeBuiltInContent, FindsFilesAndFallsBackToTheEntryPage) {
  struct Case {
    std::string address;
    std::string_view served_file;
    std::string_view content_type;
  };
  // Decoding happens before the key is read, so %2F becomes a separator and %2E%2E a ".." segment,
  // which matches no key. A "?" after "#" belongs to the fragment. "/guide/" loses its trailing
  // "/" and so reaches /guide.html before /guide/index.html. "/Index.html" misses, because keys
  // are case-sensitive, and gets the same bytes only through the fallback. quorin-app.png is
  // checked against quorin.png because the two files are identical.
  const Case cases[] = {
      // The bare address, with and without "/", and query and fragment cut off.
      {std::string(kBuiltInContentAddress), "/index.html", "text/html"},
      {at("/"), "/index.html", "text/html"},
      {at("/index.html?tab=2#top"), "/index.html", "text/html"},
      {at("/index.html#frag?not-a-query"), "/index.html", "text/html"},
      {at("/?next=/home"), "/index.html", "text/html"},
      // Routes of the web client and missing assets end at the entry page.
      {at("/equipment/devices"), "/index.html", "text/html"},
      {at("/equipment/devices/"), "/index.html", "text/html"},
      {at("/assets/missing-0a1b2c3d.js"), "/index.html", "text/html"},
      {at("/assets/"), "/index.html", "text/html"},
      {at("/Index.html"), "/index.html", "text/html"},
      // The second and third look-ups: an ".html" page, a directory's index.
      {at("/index"), "/index.html", "text/html"},
      {at("/docs"), "/docs/index.html", "text/html"},
      {at("/guide"), "/guide.html", "text/html"},
      {at("/guide/"), "/guide.html", "text/html"},
      {at("/guide/index"), "/guide/index.html", "text/html"},
      {at("/docs/"), "/docs/index.html", "text/html"},
      // Files and their types.
      {at("/assets/index-Fx7q2Lk9.js"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      {at("/assets/index-Bq4mZr1s.css"), "/assets/index-Bq4mZr1s.css", "text/css"},
      {at("/sw.js"), "/sw.js", "text/javascript"},
      {at("/manifest.json"), "/manifest.json", "application/json"},
      {at("/favicon.ico"), "/favicon.ico", "image/vnd.microsoft.icon"},
      {at("/favicon-16.png"), "/favicon-16.png", "image/png"},
      {at("/brand/quorin.png"), "/brand/quorin.png", "image/png"},
      {at("/brand/quorin-app.png"), "/brand/quorin.png", "image/png"},
      {at("/brand/wechat.svg"), "/brand/wechat.svg", "image/svg+xml"},
      // Percent-encoded letters, doubled and backward separators, "." segments.
      {at("/assets/%69ndex-Fx7q2Lk9.js"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      {at("/%61ssets%2Findex-Fx7q2Lk9%2Ejs"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      {at("//assets//index-Fx7q2Lk9.js"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      {at("/assets\\index-Fx7q2Lk9.js"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      {at("/./assets/./index-Fx7q2Lk9.js"), "/assets/index-Fx7q2Lk9.js", "text/javascript"},
      // ".." is never resolved: it matches no key and ends at a fallback.
      {at("/assets/../sw.js"), "/index.html", "text/html"},
      {at("/../sw.js"), "/index.html", "text/html"},
      {at("/%2E%2E/sw.js"), "/index.html", "text/html"},
      // Bytes that are not UTF-8 after decoding become U+FFFD and match nothing.
      {at("/%FF%FE"), "/index.html", "text/html"},
      {at("/sw%FF.js"), "/index.html", "text/html"},
      // Addresses outside the built-in content address are the entry page.
      {"https://connect.quorin.test/sw.js", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const BuiltInResponse response = serve_built_in_content(fixture_built_in_files(), c.address, kOrigin);
    EXPECT_EQ(response.status, 200);
    // Bodies are compared with the fixture files on disk, so a fallback shows up only as the entry
    // page's bytes.
    EXPECT_EQ(response.body, fixture_file(c.served_file));
    expect_only_the_two_headers(response, c.content_type);
  }
}

TEST(ServeBuiltInContent, HtmlGoesOutAsValidUtf8) {
  // The fixture holds a Latin-1 "é", a valid emoji and an encoded surrogate.
  const std::vector<std::uint8_t> expected = bytes_of(
      "<p>caf\xEF\xBF\xBD au lait \xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end\n");
  // Also when found through the ".html" look-up.
  for (const std::string_view path : {"/legacy.html", "/legacy?x=1"}) {
    SCOPED_TRACE(path);
    const BuiltInResponse response = serve_built_in_content(fixture_built_in_files(), at(path), kOrigin);
    EXPECT_EQ(response.status, 200);
    // Each invalid byte becomes U+FFFD (EF BF BD): one for the Latin-1 byte and three for the
    // encoded surrogate. The emoji passes through unchanged.
    EXPECT_EQ(response.body, expected);
    expect_only_the_two_headers(response, "text/html");
  }
}

TEST(ServeBuiltInContent, EntryPageThatDoesNotDecodeGivesTheFailureResponse) {
  fixtures::EditableTable damaged(fixture_built_in_files());
  // Only the entry page is broken, so every request that would fall back to it has nothing to
  // serve.
  damaged.entry("/index.html").stream = "not a Brotli stream";
  struct Case {
    std::string address;
    std::string_view body;
  };
  // The message names the decoded path without its leading "/" and without the query. The root
  // reports index.html, "/assets/" reports assets, and an invalid byte appears as U+FFFD.
  const Case cases[] = {
      {at("/equipment/devices?x=1"), "asset not found: equipment/devices"},
      {at("/"), "asset not found: index.html"},
      {at("/assets/"), "asset not found: assets"},
      {at("/%FF"), "asset not found: \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const BuiltInResponse response = serve_built_in_content(damaged.table, c.address, kOrigin);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, bytes_of(c.body));
    expect_only_the_two_headers(response, "text/plain");
  }
  // Every other file is still served.
  const BuiltInResponse script = serve_built_in_content(damaged.table, at("/sw.js"), kOrigin);
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, fixture_file("/sw.js"));
}

TEST(ServeBuiltInContent, FileThatDoesNotDecodeFallsThroughToTheNextLookUp) {
  fixtures::EditableTable damaged(fixture_built_in_files());
  damaged.entry("/sw.js").stream = "broken";
  damaged.entry("/docs/index.html").stream = "broken";
  for (const std::string_view path : {"/sw.js", "/docs"}) {
    SCOPED_TRACE(path);
    const BuiltInResponse response = serve_built_in_content(damaged.table, at(path), kOrigin);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, fixture_file("/index.html"));
    expect_only_the_two_headers(response, "text/html");
  }
}

}  // namespace
}  // namespace quorin
