// The build tool's parts: the perfect hash it chooses must agree with the
// look-up at run time for tables of any size, and its digests must be the
// standard ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/built_in_files/built_in_files.hpp"
#include "perfect_hash_builder.hpp"
#include "web_files_table.hpp"

namespace quorin::tools {
namespace {

// Keys are spaced by multiples of 7919 (0, 7919, 15838, ...), so they are distinct but alike in
// shape. None of them equals "/assets/chunk-1.js", which is used below as a miss.
std::vector<std::string> make_keys(std::size_t count) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    keys.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
  }
  return keys;
}

TEST(PerfectHashBuilder, EveryKeyGetsItsOwnSlotThatTheLookUpFinds) {
  for (const std::size_t count : {0U, 1U, 2U, 21U, 500U, 5000U}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> keys = make_keys(count);
    const auto hash = build_perfect_hash(keys);
    ASSERT_TRUE(hash.has_value());
    // The table has one slot per key and never fewer than one, so an empty key list still yields a
    // single empty slot.
    EXPECT_EQ(hash->key_of_slot.size(), std::max<std::size_t>(count, 1));

    // Slots are filled through key_of_slot, and kNoKey leaves a slot empty. The set proves that
    // each key index is placed, so with count slots each key is placed exactly once.
    std::vector<BuiltInFileEntry> slots(hash->key_of_slot.size());
    std::set<std::size_t> placed;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      if (hash->key_of_slot[slot] != kNoKey) {
        slots[slot].key = keys[hash->key_of_slot[slot]];
        placed.insert(hash->key_of_slot[slot]);
      }
    }
    EXPECT_EQ(placed.size(), count);
    // The builder's seed and displacements combined with these slots must lead the run-time
    // look-up to every key.
    const BuiltInFileTable table{hash->seed, hash->displacements, slots, {}};
    for (const std::string& key : keys) {
      const BuiltInFileEntry* entry = find_built_in_entry(table, key);
      ASSERT_NE(entry, nullptr) << key;
      EXPECT_EQ(entry->key, key);
    }
    // Each of these misses lands on some slot, so only a comparison of the whole stored key can
    // turn it away.
    for (const std::string_view other : {"/", "", "/assets/chunk-1.js", "/index.html"}) {
      EXPECT_EQ(find_built_in_entry(table, other), nullptr) << other;
    }
  }
}

TEST(ScriptDigest, KnownAnswers) {
  struct Case {
    std::string input;
    std::string_view digest;
  };
  const Case cases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(script_digest_of(c.input), c.digest);
  }
}

TEST(WebFilesTable, RefusesBuildOutputWithoutEntryPage) {
  const std::filesystem::path fixture = std::filesystem::path(QUORIN_TEST_DATA_DIR) / "built_in_files" / "dist";
  struct Case {
    std::filesystem::path dist;
    std::string_view error_start;
  };
  // A missing path and a plain file are both "not a directory". A directory without index.html at
  // its top is refused with its own message.
  const Case cases[] = {
      {fixture / "missing", "not a directory: "},
      {fixture / "index.html", "not a directory: "},
      {fixture / "assets", "no index.html in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist.string());
    const auto table = build_web_files_table(c.dist);
    ASSERT_FALSE(table.ok());
    EXPECT_TRUE(table.error().text.starts_with(c.error_start)) << table.error().text;
  }
  const auto table = build_web_files_table(fixture);
  ASSERT_TRUE(table.ok()) << table.error().text;
  // 15 keys, and the two brand logos share one stream.
  EXPECT_EQ(table->files.size(), 15U);
  // Fifteen files but fourteen streams, because identical bytes are stored once.
  EXPECT_EQ(table->streams.size(), 14U);
}

}  // namespace
}  // namespace quorin::tools
