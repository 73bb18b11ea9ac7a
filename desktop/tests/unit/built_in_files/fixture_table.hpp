#pragma once
// The fixture table, made at build time by embed_web_files from
// tests/data/built_in_files/dist, and helpers to read the fixture's files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/built_in_files/built_in_files.hpp"

namespace quorin::fixtures {

const BuiltInFileTable& fixture_built_in_files();

inline std::filesystem::path fixture_dist_dir() {
  return std::filesystem::path(QUORIN_TEST_DATA_DIR) / "built_in_files" / "dist";
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a fixture file, by its key ("/brand/quorin.png").
inline std::vector<std::uint8_t> fixture_file(std::string_view key) {
  return read_bytes(fixture_dist_dir() / std::filesystem::path(std::string(key.substr(1))));
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A writable copy of a table's slots, to make tables with damaged streams.
struct EditableTable {
  explicit EditableTable(const BuiltInFileTable& base)
      : slots(base.slots.begin(), base.slots.end()), table(base) {
    table.slots = slots;
  }
  EditableTable(const EditableTable&) = delete;
  EditableTable& operator=(const EditableTable&) = delete;

  BuiltInFileEntry& entry(std::string_view key) {
    for (BuiltInFileEntry& slot : slots) {
      if (slot.key == key) return slot;
    }
    throw std::out_of_range(std::string(key));
  }

  std::vector<BuiltInFileEntry> slots;
  BuiltInFileTable table;
};

}  // namespace quorin::fixtures
