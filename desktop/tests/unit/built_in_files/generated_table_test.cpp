// The table the program carries, against the build output it was made from.
#include "core/built_in_files/generated_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/built_in_files/built_in_content_address.hpp"
#include "core/built_in_files/serve_built_in_content.hpp"
#include "fixture_table.hpp"

namespace quorin {
namespace {

// The build output the program's own table was generated from. The tests below compare that table
// with it file by file.
const std::filesystem::path kEmbeddedDist = QUORIN_EMBEDDED_DIST_DIR;

std::vector<std::string> embedded_keys() {
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kEmbeddedDist)) {
    if (entry.is_regular_file()) {
      // Each key is the path relative to the dist directory, with forward slashes and a leading
      // "/", which is the form the table stores.
      keys.push_back("/" + entry.path().lexically_relative(kEmbeddedDist).generic_string());
    }
  }
  // Sorting lets this list compare equal to the table's keys, which are read in slot order.
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(GeneratedBuiltInFiles, EveryFileOfTheBuildOutputRoundTrips) {
  const BuiltInFileTable& table = generated_built_in_files();
  const std::vector<std::string> keys = embedded_keys();
  ASSERT_FALSE(keys.empty());
  std::vector<std::string> stored;
  for (const BuiltInFileEntry& slot : table.slots) {
    if (!slot.key.empty()) stored.emplace_back(slot.key);
  }
  std::sort(stored.begin(), stored.end());
  // Equal sorted lists mean that no built file is missing from the table and no extra key is
  // stored.
  EXPECT_EQ(stored, keys);
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const auto file = built_in_file(table, key);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, fixtures::read_bytes(kEmbeddedDist / key.substr(1)));
  }
}

TEST(GeneratedBuiltInFiles, OneDigestPerScriptAndTheEntryPageServed) {
  const BuiltInFileTable& table = generated_built_in_files();
  const std::vector<std::string> keys = embedded_keys();
  // Each file ending in ".js" should have exactly one digest in the table's list.
  const auto scripts = std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.ends_with(".js"); });
  const auto digests = built_in_script_digests(table, "/index.html");
  EXPECT_EQ(digests.size(), static_cast<std::size_t>(scripts));
  for (const BuiltInScriptDigest& digest : digests) {
    EXPECT_EQ(digest.text.size(), 53U) << digest.text;
  }
  const BuiltInResponse response =
      serve_built_in_content(table, std::string(kBuiltInContentAddress) + "/", "https://connect.quorin.test");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.header("Content-Type"), "text/html");
  EXPECT_EQ(response.body, fixtures::read_bytes(kEmbeddedDist / "index.html"));
}

}  // namespace
}  // namespace quorin
