/*
 * Parses the icon containers that the resource tests read back: the header of a PNG image, ICO
 * files with their embedded images, and icon group directories. ICO entries and group entries
 * share their first twelve bytes, which read_common_entry reads. After that they differ: an ICO
 * entry gives a file offset and its image bytes are copied out, while a group entry gives a
 * resource number. PNG sizes and chunk lengths are big-endian and read here; the directory fields
 * use the shared read_u16 and read_u32 helpers. Reading past the end throws.
 */
#include "icon_formats.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace quorin::testing {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Each chunk spends 12 bytes around its data, so the next chunk starts at offset + 12 + length.
constexpr std::size_t kPngChunkOverhead = 12;  // length, type, CRC
constexpr std::size_t kIconHeaderSize = 6;
// A directory entry is 16 bytes in an ICO file but 14 in an icon group, because the group holds a
// 2-byte resource number where the ICO file holds a 4-byte image offset.
constexpr std::size_t kIcoEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;

std::uint32_t read_u32_be(const Bytes& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) throw std::runtime_error("PNG chunk out of range");
  // The first byte is widened to 32 bits so that shifting it by 24 cannot overflow the int it
  // would otherwise be promoted to.
  return static_cast<std::uint32_t>(bytes[offset]) << 24 | bytes[offset + 1] << 16 |
         bytes[offset + 2] << 8 | bytes[offset + 3];
}

// This reads without bounds checks. In read_png_info, the size check covers the first call and the
// loop condition covers every later one.
std::string chunk_type(const Bytes& png, std::size_t offset) {
  return std::string(png.begin() + offset + 4, png.begin() + offset + 8);
}

IconDirectoryEntry read_common_entry(const Bytes& bytes, std::size_t offset) {
  IconDirectoryEntry entry;
  entry.width = bytes.at(offset);
  entry.height = bytes.at(offset + 1);
  entry.colour_count = bytes.at(offset + 2);
  entry.planes = read_u16(bytes, offset + 4);
  entry.bits_per_pixel = read_u16(bytes, offset + 6);
  entry.byte_count = read_u32(bytes, offset + 8);
  return entry;
}

}  // namespace

PngInfo read_png_info(const Bytes& png) {
  if (png.size() < kPngSignature.size() + kPngChunkOverhead ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
    throw std::runtime_error("not a PNG image");
  }
  std::size_t offset = kPngSignature.size();
  if (chunk_type(png, offset) != "IHDR") throw std::runtime_error("PNG without leading IHDR");
  // Skips the length and type fields to reach the IHDR data.
  const std::size_t ihdr = offset + 8;
  PngInfo info;
  info.width = read_u32_be(png, ihdr);
  info.height = read_u32_be(png, ihdr + 4);
  info.bit_depth = png.at(ihdr + 8);
  info.colour_type = png.at(ihdr + 9);
  // at() throws if the image ends before the IHDR fields do.
  info.interlace = png.at(ihdr + 12);

  std::string last;
  // The loop walks every chunk starting from IHDR and stops once fewer than 12 bytes remain. A
  // single trailing stray byte leaves offset short of size, so the image is reported as
  // incomplete.
  while (offset + kPngChunkOverhead <= png.size()) {
    const std::size_t length = read_u32_be(png, offset);
    last = chunk_type(png, offset);
    offset += kPngChunkOverhead + length;
  }
  info.complete = offset == png.size() && last == "IEND";
  return info;
}

IconDirectory parse_ico_file(const Bytes& ico) {
  IconDirectory directory;
  directory.type = read_u16(ico, 2);
  const std::uint16_t count = read_u16(ico, 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries follow the 6-byte header, so entry 2 (i = 2) starts at byte 38.
    const std::size_t at = kIconHeaderSize + i * kIcoEntrySize;
    IconDirectoryEntry entry = read_common_entry(ico, at);
    const std::size_t image = read_u32(ico, at + 12);
    // The image must lie wholly inside the file before its bytes are copied.
    if (image + entry.byte_count > ico.size()) throw std::runtime_error("ICO image out of range");
    entry.image.assign(ico.begin() + image, ico.begin() + image + entry.byte_count);
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

IconDirectory parse_icon_group(const Bytes& group) {
  IconDirectory directory;
  directory.type = read_u16(group, 2);
  const std::uint16_t count = read_u16(group, 4);
  // The group's size must equal its header plus its entries exactly; seven entries, for example,
  // need 104 bytes.
  if (group.size() != kIconHeaderSize + count * kGroupEntrySize) {
    throw std::runtime_error("icon group size does not match its entry count");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kIconHeaderSize + i * kGroupEntrySize;
    IconDirectoryEntry entry = read_common_entry(group, at);
    entry.resource_id = read_u16(group, at + 12);
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

}  // namespace quorin::testing
