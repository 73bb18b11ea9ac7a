/*
 * Parses an in-memory compiled resource file into entries and decodes the nested version block
 * that one of those entries can carry. parse_res walks the entry headers one after another. It
 * reads the type and name fields with read_resource_id and uses align_up to jump to each next
 * 4-byte boundary. read_res_file only loads the file with read_file first. parse_version_block
 * starts the recursive parse_version_node at offset 0, and parse_fixed_file_info splits a 52-byte
 * value into thirteen 32-bit fields. Field reads go through read_u16/read_u32 and byte ranges are
 * checked with require, so malformed input always ends in std::runtime_error.
 */
#include "res_reader.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorin::testing {
namespace {

constexpr std::size_t kAlignment = 4;
// A type or name field starting with this unit holds a 16-bit number in its next two bytes instead
// of text.
constexpr std::uint16_t kOrdinalMarker = 0xFFFF;
// Thirteen 32-bit fields, one for each member of FixedFileInfo, in declaration order.
constexpr std::size_t kFixedFileInfoSize = 52;
constexpr std::size_t kVersionNodeHeaderSize = 6;  // wLength, wValueLength, wType
// wType value marking the value as UTF-16 text; any other wType means the value is raw bytes.
constexpr std::uint16_t kVersionValueText = 1;

// Rounds up to a multiple of kAlignment: 13 gives (13+3)/4*4 = 16, while 16 gives 19/4*4 = 16 and
// stays put.
std::size_t align_up(std::size_t offset) {
  return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

// Every format check in this file reports failure through this exception, with `what` as its
// message.
void require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// Reads a type or name field: 0xFFFF followed by a number, or a
// zero-terminated UTF-16 text. Returns the offset after the field.
std::size_t read_resource_id(const Bytes& file, std::size_t offset, ResourceId& id) {
  // The ordinal form always takes exactly 4 bytes: the marker, then the number.
  if (read_u16(file, offset) == kOrdinalMarker) {
    id.number = read_u16(file, offset + 2);
    return offset + 4;
  }
  // Text form: count units up to the zero terminator; if none appears, read_u16 throws at the end
  // of the file.
  std::size_t units = 0;
  while (read_u16(file, offset + units * 2) != 0) ++units;
  id.text = utf16le_to_utf8(file, offset, units);
  // Skips the text and its terminator, so 3 units end at offset + 8; parse_res aligns only after
  // the name, since the name directly follows the type.
  return offset + (units + 1) * 2;
}

// Length in UTF-16 units of the zero-terminated key at `offset`.
std::size_t key_units(const Bytes& bytes, std::size_t offset, std::size_t end) {
  // Stops at the terminator, or before a unit would cross `end`, so a key can never run into the
  // next node.
  std::size_t units = 0;
  while (offset + units * 2 + 1 < end && read_u16(bytes, offset + units * 2) != 0) ++units;
  // A key that fills the rest of the node without a zero unit makes the node malformed.
  require(offset + units * 2 + 1 < end, "version node key without terminator");
  return units;
}

// Parses the node at `start`; offsets are relative to the block's start,
// which the .res entry aligns to 4 bytes.
VersionNode parse_version_node(const Bytes& block, std::size_t start) {
  const std::size_t length = read_u16(block, start);
  const std::size_t value_length = read_u16(block, start + 2);
  const std::uint16_t value_type = read_u16(block, start + 4);
  // `end` bounds the key, value and children of this node; nothing past it belongs to this node.
  const std::size_t end = start + length;
  // Checked before anything uses `end`, so a node claiming more bytes than remain, or fewer than
  // its own 6-byte header, throws instead of reading its neighbours.
  require(length >= kVersionNodeHeaderSize && end <= block.size(), "version node length out of range");

  VersionNode node;
  node.value_type = value_type;
  const std::size_t key_offset = start + kVersionNodeHeaderSize;
  const std::size_t units = key_units(block, key_offset, end);
  node.key = utf16le_to_utf8(block, key_offset, units);

  // A text value counts its length in UTF-16 units, any other in bytes.
  const std::size_t value_offset = align_up(key_offset + (units + 1) * 2);
  // Text wValueLength 5 covers 10 bytes; binary wValueLength 5 covers 5 bytes.
  const std::size_t value_bytes = value_type == kVersionValueText ? value_length * 2 : value_length;
  // An empty value may start past `end` once aligned, so only a non-empty value must fit inside
  // the node.
  require(value_offset + value_bytes <= end || value_bytes == 0, "version value out of range");
  if (value_bytes > 0) {
    node.value.assign(block.begin() + value_offset, block.begin() + value_offset + value_bytes);
  }
  // Text stops at the first zero unit or after value_length units, so text_value never holds the
  // terminator, even when none is stored.
  if (value_type == kVersionValueText) {
    std::size_t text_units = 0;
    while (text_units < value_length && read_u16(block, value_offset + text_units * 2) != 0) ++text_units;
    node.text_value = utf16le_to_utf8(block, value_offset, text_units);
  }

  // Children start at the next 4-byte boundary after the value and continue while a full 6-byte
  // header still fits before `end`.
  std::size_t child = align_up(value_offset + value_bytes);
  while (child + kVersionNodeHeaderSize <= end) {
    // Each child checks its own length against block.size() when it is parsed; a wLength below 6
    // throws there, so the advance below can never stall at 0.
    node.children.push_back(parse_version_node(block, child));
    // Moves on by the child's own wLength, aligned: a child at 40 with wLength 22 puts the next
    // one at align_up(62) = 64.
    child = align_up(child + read_u16(block, child));
  }
  return node;
}

}  // namespace

std::uint16_t read_u16(const Bytes& bytes, std::size_t offset) {
  // The check comes before any byte access, so every read past the end throws instead of indexing
  // out of range.
  require(offset + 2 <= bytes.size(), "read past the end");
  // Little-endian: the bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t read_u32(const Bytes& bytes, std::size_t offset) {
  // Low half first; read_u16 checks both halves, so a 4-byte read that is 1 to 3 bytes short also
  // throws.
  return read_u16(bytes, offset) | static_cast<std::uint32_t>(read_u16(bytes, offset + 2)) << 16;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // Binary mode keeps bytes such as CR LF unchanged; this reads the whole file at once.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string utf16le_to_utf8(const Bytes& bytes, std::size_t offset, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t code = read_u16(bytes, offset + i * 2);
    // A high surrogate joins with the next unit when that unit is still inside `units`: D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = read_u16(bytes, offset + ++i * 2);
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // UTF-8 width by code point: up to 0x7F one byte, up to 0x7FF two, up to 0xFFFF three, above
    // that four.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::vector<ResourceEntry> parse_res(const Bytes& file) {
  std::vector<ResourceEntry> entries;
  std::size_t offset = 0;
  // Each pass consumes one entry; the loop ends exactly at the end of the file, or throws when a
  // header cannot be read.
  while (offset < file.size()) {
    const std::uint32_t data_size = read_u32(file, offset);
    const std::uint32_t header_size = read_u32(file, offset + 4);
    // 32 bytes is the smallest header: two sizes, an ordinal type and name, then 16 bytes of fixed
    // fields.
    require(header_size >= 32 && offset + header_size + data_size <= file.size(),
            "resource entry out of range");
    ResourceEntry entry;
    // The type follows the two sizes at +8, and the name follows the type directly; only after the
    // name does padding align to 4.
    std::size_t field = read_resource_id(file, offset + 8, entry.type);
    field = align_up(read_resource_id(file, field, entry.name));
    // DataVersion (4 bytes), MemoryFlags (2), then LanguageId (2).
    entry.language = read_u16(file, field + 6);
    // The data starts header_size bytes from the entry start, not at `field`, so the fields after
    // the language are skipped.
    const std::size_t data = offset + header_size;
    entry.data.assign(file.begin() + data, file.begin() + data + data_size);
    // The leading marker entry has type 0 and carries nothing.
    if (!(entry.type.text.empty() && entry.type.number == 0)) entries.push_back(std::move(entry));
    // The next entry starts on a 4-byte boundary: data at 32 with 5 bytes puts the next header at
    // 40.
    offset = align_up(data + data_size);
  }
  return entries;
}

std::vector<ResourceEntry> read_res_file(const std::filesystem::path& path) {
  return parse_res(read_file(path));
}

// Linear search that returns the first child with the key, or nullptr. The pointer points into
// `children` and is valid only while that vector is unchanged.
const VersionNode* VersionNode::child(const std::string& wanted_key) const {
  for (const VersionNode& node : children) {
    if (node.key == wanted_key) return &node;
  }
  return nullptr;
}

// Offsets in the block are relative to `data`, so the root node starts at 0.
VersionNode parse_version_block(const Bytes& data) { return parse_version_node(data, 0); }

FixedFileInfo parse_fixed_file_info(const Bytes& value) {
  require(value.size() == kFixedFileInfoSize, "fixed file info has the wrong size");
  std::uint32_t fields[kFixedFileInfoSize / 4];
  // Each field is read little-endian at i*4 and goes to the FixedFileInfo member in the same
  // position.
  for (std::size_t i = 0; i < std::size(fields); ++i) fields[i] = read_u32(value, i * 4);
  return FixedFileInfo{fields[0], fields[1], fields[2], fields[3], fields[4],  fields[5], fields[6],
                       fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};
}

}  // namespace quorin::testing
