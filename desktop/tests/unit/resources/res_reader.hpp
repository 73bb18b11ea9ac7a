#pragma once
// A reader of compiled Windows resource files (.res) and of the version block
// they carry, enough to check what the program's resources say.
//
// Layout of a .res file: a sequence of entries, each a header (data size,
// header size, type, name, data version, memory flags, language, version,
// characteristics) followed by the data, every part aligned to 4 bytes. The
// first entry is an empty marker with type 0.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorin::testing {

using Bytes = std::vector<std::uint8_t>;

// Resource types by number, as in the Windows SDK.
inline constexpr std::uint16_t kResourceTypeIcon = 3;
inline constexpr std::uint16_t kResourceTypeGroupIcon = 14;
inline constexpr std::uint16_t kResourceTypeVersion = 16;
inline constexpr std::uint16_t kResourceTypeManifest = 24;

// A type or a name: a number, or a text when `text` is not empty.
struct ResourceId {
  std::uint16_t number = 0;
  std::string text;

  bool operator==(const ResourceId&) const = default;
};

struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  Bytes data;
};

// Reads every entry after the leading marker. Throws std::runtime_error on a
// malformed file.
std::vector<ResourceEntry> read_res_file(const std::filesystem::path& path);
std::vector<ResourceEntry> parse_res(const Bytes& file);

// One node of a version block: a key, a value and child nodes. `text_value`
// holds a text value (type 1) without its terminating zero.
struct VersionNode {
  std::string key;
  std::uint16_t value_type = 0;
  Bytes value;
  std::string text_value;
  std::vector<VersionNode> children;

  const VersionNode* child(const std::string& wanted_key) const;
};

VersionNode parse_version_block(const Bytes& data);

// VS_FIXEDFILEINFO, the fixed part of the version block.
struct FixedFileInfo {
  std::uint32_t signature = 0;
  std::uint32_t struct_version = 0;
  std::uint32_t file_version_ms = 0;
  std::uint32_t file_version_ls = 0;
  std::uint32_t product_version_ms = 0;
  std::uint32_t product_version_ls = 0;
  std::uint32_t flags_mask = 0;
  std::uint32_t flags = 0;
  std::uint32_t os = 0;
  std::uint32_t file_type = 0;
  std::uint32_t file_subtype = 0;
  std::uint32_t date_ms = 0;
  std::uint32_t date_ls = 0;
};

FixedFileInfo parse_fixed_file_info(const Bytes& value);

// Little-endian readers with bounds checks, shared by the format readers.
std::uint16_t read_u16(const Bytes& bytes, std::size_t offset);
std::uint32_t read_u32(const Bytes& bytes, std::size_t offset);
Bytes read_file(const std::filesystem::path& path);

// UTF-16LE code units (no terminator) to UTF-8.
std::string utf16le_to_utf8(const Bytes& bytes, std::size_t offset, std::size_t units);

}  // namespace quorin::testing
