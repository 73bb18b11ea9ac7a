#pragma once
// Readers for the icon formats the program carries: ICO files, the icon group
// directory of a resource file, and the header of a PNG image.

#include <cstdint>
#include <vector>

#include "res_reader.hpp"

namespace quorin::testing {

inline constexpr std::uint8_t kPngColourTruecolourAlpha = 6;

// What a PNG image's IHDR chunk says, and whether the image is complete (every
// chunk in bounds and the last one IEND).
struct PngInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t interlace = 0;
  bool complete = false;
};

// Throws std::runtime_error when the bytes are not a PNG image.
PngInfo read_png_info(const Bytes& png);

// One directory entry, common to ICO files and icon groups. An ICO entry
// carries its image's bytes in `image`; an icon group entry names its image
// by resource number in `resource_id`.
struct IconDirectoryEntry {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::uint32_t byte_count = 0;
  std::uint16_t resource_id = 0;
  Bytes image;
};

struct IconDirectory {
  std::uint16_t type = 0;
  std::vector<IconDirectoryEntry> entries;
};

IconDirectory parse_ico_file(const Bytes& ico);
IconDirectory parse_icon_group(const Bytes& group);

}  // namespace quorin::testing
