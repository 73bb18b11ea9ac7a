#pragma once
// Writes ICO files for tests of the icon decoder: little-endian fields and a
// directory of entries whose image bytes follow it in order.

#include <cstdint>
#include <vector>

namespace quorin::test_support {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

inline void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xFF);
}

// One ICO entry: its image bytes and the size and depth written in the directory.
struct IcoEntry {
  std::uint32_t size;
  std::uint16_t bit_count;
  Bytes image;
};

inline Bytes make_ico(const std::vector<IcoEntry>& entries) {
  Bytes out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const auto& entry : entries) {
    out.push_back(entry.size >= 256 ? 0 : entry.size);
    out.push_back(entry.size >= 256 ? 0 : entry.size);
    out.push_back(0);
    out.push_back(0);
    put_u16(out, 1);
    put_u16(out, entry.bit_count);
    put_u32(out, static_cast<std::uint32_t>(entry.image.size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(entry.image.size());
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.image.begin(), entry.image.end());
  return out;
}

}  // namespace quorin::test_support
