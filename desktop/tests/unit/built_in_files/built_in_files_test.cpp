/*
 * Tests look-up and decoding in the built-in file table, using the fixture table built from the
 * test data's dist directory. find_built_in_entry returns a slot's entry only when the whole key
 * matches exactly. built_in_file also decodes the entry's Brotli stream, and it returns nothing
 * when the key is absent or the stream does not decode completely. Files with identical bytes
 * share one stream, and the stored size only shapes the first buffer. built_in_script_digests
 * returns one list for the whole table, whatever key it is given.
 */
#include "core/built_in_files/built_in_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "fixture_table.hpp"

namespace quorin {
namespace {

using namespace std::string_view_literals;
using fixtures::fixture_built_in_files;
using fixtures::fixture_file;

// The count check below and the per-key look-up together mean the table holds exactly these
// fifteen keys.
constexpr std::array kFixtureKeys{
    "/index.html",     "/assets/index-Fx7q2Lk9.js", "/assets/title-Cw3nP0aD.js", "/assets/index-Bq4mZr1s.css",
    "/sw.js",          "/manifest.json",            "/favicon.ico",               "/favicon-16.png",
    "/legacy.html",    "/docs/index.html",          "/brand/quorin.png",          "/brand/quorin-app.png",
    "/brand/wechat.svg", "/guide.html",                "/guide/index.html",
};

TEST(BuiltInFile, EveryKeyDecompressesToItsFileByteForByte) {
  const BuiltInFileTable& table = fixture_built_in_files();
  std::size_t stored = 0;
  // A slot with an empty key is an unfilled place in the hash table, so only filled slots are
  // counted.
  for (const BuiltInFileEntry& slot : table.slots) {
    stored += slot.key.empty() ? 0 : 1;
  }
  EXPECT_EQ(stored, kFixtureKeys.size());
  for (const std::string_view key : kFixtureKeys) {
    SCOPED_TRACE(key);
    const auto file = built_in_file(table, key);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, fixture_file(key));
  }
}

TEST(BuiltInFile, IdenticalFilesShareOneStream) {
  const BuiltInFileTable& table = fixture_built_in_files();
  const BuiltInFileEntry* logo = find_built_in_entry(table, "/brand/quorin.png");
  const BuiltInFileEntry* app_logo = find_built_in_entry(table, "/brand/quorin-app.png");
  ASSERT_NE(logo, nullptr);
  ASSERT_NE(app_logo, nullptr);
  // Comparing data pointers checks that the two identical logos share storage, not just equal
  // content. The favicon shows that different files keep separate streams.
  EXPECT_EQ(logo->stream.data(), app_logo->stream.data());
  EXPECT_NE(logo->stream.data(), find_built_in_entry(table, "/favicon-16.png")->stream.data());
}

TEST(BuiltInFile, OnlyTheExactWholeKeyMatches) {
  // Each key differs from a stored key by case, a leading or trailing character, an embedded NUL,
  // a doubled "/" or being a prefix. The look-up does no normalising of its own, so all of them
  // miss.
  const std::string_view absent[] = {
      "/Index.html", "/INDEX.HTML", "index.html", "/index.htm", "/index.html/", "/index.html ", "//index.html",
      "/index.html\0"sv.substr(0, 12), "/", "", "/assets", "/assets/", "/brand/quorin", "/sw.js.map",
      "/assets/index-fx7q2lk9.js",
  };
  for (const std::string_view key : absent) {
    SCOPED_TRACE(key);
    EXPECT_EQ(find_built_in_entry(fixture_built_in_files(), key), nullptr);
    EXPECT_FALSE(built_in_file(fixture_built_in_files(), key).has_value());
  }
  // A default-constructed table with no slots answers with nothing rather than failing.
  EXPECT_FALSE(built_in_file(BuiltInFileTable{}, "/index.html").has_value());
}

TEST(BuiltInFile, StreamsThatDoNotDecodeCountAsAbsent) {
  fixtures::EditableTable damaged(fixture_built_in_files());
  BuiltInFileEntry& entry = damaged.entry("/index.html");
  // good owns a copy of the stream bytes, so the truncated view and the longer string stay valid
  // while entry.stream is reassigned below.
  const std::string good(entry.stream);
  const std::string with_trailing_byte = good + '\0';
  const std::string_view truncated = std::string_view(good).substr(0, good.size() - 1);
  struct Case {
    std::string_view name;
    std::string_view stream;
  };
  // A stream must decode completely and end exactly at its last stored byte. A cut stream, extra
  // bytes after the end, plain text and an empty stream all count as an absent file.
  const Case cases[] = {
      {"truncated", truncated},
      {"bytes after the end", with_trailing_byte},
      {"not Brotli", "<!DOCTYPE html>"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entry.stream = c.stream;
    EXPECT_FALSE(built_in_file(damaged.table, "/index.html").has_value());
  }
}

TEST(BuiltInFile, SizeHintOnlyShapesTheFirstBuffer) {
  fixtures::EditableTable hinted(fixture_built_in_files());
  BuiltInFileEntry& entry = hinted.entry("/favicon.ico");
  // The hints zero, one, one short, exact and three times the real size all must give the same
  // bytes. The result therefore never depends on the stored size being right.
  for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, entry.size - 1, entry.size, entry.size * 3}) {
    SCOPED_TRACE(hint);
    entry.size = hint;
    const auto file = built_in_file(hinted.table, "/favicon.ico");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, fixture_file("/favicon.ico"));
  }
}

TEST(BuiltInScriptDigests, OneSortedSha256SourcePerScript) {
  const BuiltInFileTable& table = fixture_built_in_files();
  const auto digests = built_in_script_digests(table, "/index.html");
  // Three ".js" keys in the fixture: two under /assets/ and /sw.js.
  ASSERT_EQ(digests.size(), 3U);
  for (const BuiltInScriptDigest& digest : digests) {
    SCOPED_TRACE(digest.text);
    EXPECT_EQ(digest.kind, BuiltInDigestKind::Script);
    // 53 characters are the two quotes, "sha256-" and the 44-character base64 of a 32-byte digest
    // ending in one "=" pad (1 + 7 + 44 + 1).
    EXPECT_EQ(digest.text.size(), 53U);
    EXPECT_TRUE(digest.text.starts_with("'sha256-"));
    EXPECT_TRUE(digest.text.ends_with("='"));
  }
  EXPECT_TRUE(std::is_sorted(digests.begin(), digests.end(),
                             [](const auto& a, const auto& b) { return a.text < b.text; }));
  // The digest of /sw.js, computed outside the program.
  EXPECT_TRUE(std::any_of(digests.begin(), digests.end(), [](const auto& d) {
    return d.text == "'sha256-M/1/q1tKZiNgYJo2liZEpXO5Ijd4K0qJDSzeLigNKC0='";
  }));
  // The list does not depend on the key.
  for (const std::string_view key : {"/sw.js", "/nothing", ""}) {
    // Equal data pointers show that every call returns the same stored list rather than a list
    // rebuilt for that key.
    EXPECT_EQ(built_in_script_digests(table, key).data(), digests.data());
  }
}

}  // namespace
}  // namespace quorin
