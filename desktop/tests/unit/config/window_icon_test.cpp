/*
 * Builds icon images byte by byte (32-bit, monochrome and palette DIBs, and PNGs through libpng's
 * simplified writer), wraps them in ICO directories with make_ico, and checks what
 * decode_window_icon, load_default_window_icon and decode_icon_group_sizes return for them. Each
 * DIB builder writes a 40-byte header whose height is twice the width, then the colour rows and
 * the AND-mask rows bottom-up, with each row padded to a multiple of four bytes. Results are read
 * back with pixel_at, which treats the decoded buffer as top-down rows of red, green, blue and
 * alpha bytes.
 */
#include "core/config/window_icon.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ico_writer.hpp"

namespace quorin {
namespace {

using test_support::Bytes;
using test_support::make_ico;
using test_support::put_u16;
using test_support::put_u32;
using Entry = test_support::IcoEntry;
using Bgra = std::array<std::uint8_t, 4>;

// A 32-bit DIB entry of one colour, with an AND mask whose bit is `mask_white`
// for every pixel of the top row and the opposite elsewhere.
Bytes make_dib32(std::uint32_t size, Bgra colour, bool top_row_mask_white) {
  Bytes out;
  put_u32(out, 40);
  put_u32(out, size);
  // The height counts the colour rows and the mask rows together, so a 32-pixel icon declares 64.
  put_u32(out, size * 2);
  put_u16(out, 1);
  put_u16(out, 32);
  for (int field = 0; field < 6; ++field) put_u32(out, 0);
  for (std::uint32_t pixel = 0; pixel < size * size; ++pixel) out.insert(out.end(), colour.begin(), colour.end());
  // The mask has one bit per pixel, and each row is padded to whole 32-bit words: 16 or 32 pixels
  // give 4 bytes, 33 would give 8.
  const std::uint32_t stride = ((size + 31) / 32) * 4;
  for (std::uint32_t row = 0; row < size; ++row) {  // stored bottom-up
    // Rows are written bottom-up, so the last one written (row == size - 1) is the top row of the
    // picture, which pixel_at reads at y = 0.
    const bool top = row == size - 1;
    const bool white = top ? top_row_mask_white : !top_row_mask_white;
    for (std::uint32_t byte = 0; byte < stride; ++byte) out.push_back(white ? 0xFF : 0x00);
  }
  return out;
}

Bytes make_monochrome_dib(std::uint32_t size) {
  Bytes out;
  put_u32(out, 40);
  put_u32(out, size);
  put_u32(out, size * 2);
  put_u16(out, 1);
  put_u16(out, 1);
  for (int field = 0; field < 6; ++field) put_u32(out, 0);
  put_u32(out, 0x00000000);  // palette: black, white
  put_u32(out, 0x00FFFFFF);
  const std::uint32_t stride = ((size + 31) / 32) * 4;
  // At one bit per pixel the colour rows have the same stride as the mask rows, so the zeroed
  // colour and mask data take stride * size * 2 bytes; for 32 pixels that is 4 * 32 * 2 = 256.
  out.insert(out.end(), static_cast<std::size_t>(stride) * size * 2, 0);
  return out;
}

// An 8-bit or 4-bit DIB of `size` square whose pixels all name palette entry
// 1 (blue, green, red `colour`), with a palette of `colours` entries (0: the
// full 2^bits) and an all-black (opaque) mask.
Bytes make_palette_dib(std::uint32_t size, std::uint16_t bits, std::uint32_t colours, Bgra colour) {
  Bytes out;
  put_u32(out, 40);
  put_u32(out, size);
  put_u32(out, size * 2);
  put_u16(out, 1);
  put_u16(out, bits);
  for (int field = 0; field < 4; ++field) put_u32(out, 0);  // compression, size, resolution
  put_u32(out, colours);
  put_u32(out, 0);
  // A count of 0 means the full palette: 256 entries at 8 bits and 16 at 4 bits. A count of 2
  // writes just entries 0 and 1.
  const std::uint32_t entries = colours == 0 ? 1u << bits : colours;
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    if (entry == 1) {
      // Palette entries are blue, green, red and a zero reserved byte; every other entry is all
      // zero.
      out.insert(out.end(), {colour[0], colour[1], colour[2], 0});
    } else {
      put_u32(out, 0);
    }
  }
  // For 16 pixels the colour row is (128 + 31) / 32 * 4 = 16 bytes at 8 bits and (64 + 31) / 32 *
  // 4 = 8 bytes at 4 bits, so neither depth needs padding.
  const std::uint32_t stride = ((size * bits + 31) / 32) * 4;
  // At 4 bits one byte holds two pixels, so 0x11 names entry 1 for both of them.
  const std::uint8_t index_byte = bits == 8 ? 0x01 : 0x11;
  for (std::uint32_t row = 0; row < size; ++row) {
    // Only the first size * bits / 8 bytes of a row carry indices; any padding past them is zero.
    for (std::uint32_t byte = 0; byte < stride; ++byte) out.push_back(byte < size * bits / 8 ? index_byte : 0);
  }
  const std::uint32_t mask_stride = ((size + 31) / 32) * 4;
  out.insert(out.end(), static_cast<std::size_t>(mask_stride) * size, 0x00);
  return out;
}

Bytes make_png(std::uint32_t size, std::array<std::uint8_t, 4> rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t pixel = 0; pixel < size * size; ++pixel) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  png_alloc_size_t length = 0;
  // The first call, with no buffer, only stores the needed length. The second writes the PNG, and
  // the resize trims to the length it actually used.
  png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr);
  Bytes out(length);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &length, 0, pixels.data(), 0, nullptr));
  out.resize(length);
  return out;
}

std::array<std::uint8_t, 4> pixel_at(const WindowIcon& icon, std::uint32_t x, std::uint32_t y) {
  // Offset of pixel (x, y) in row-major order at four bytes each: (5, 5) in a 32-wide icon starts
  // at (5 * 32 + 5) * 4 = 660.
  const std::size_t at = (static_cast<std::size_t>(y) * icon.width + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(WindowIcon, StandardSizeFallsBackTo32) {
  // The ICO has only a 32 and a 48 image; the second number of each entry is its bit depth.
  const Bytes ico = make_ico({{32, 32, make_png(32, {1, 2, 3, 255})}, {48, 32, make_png(48, {1, 2, 3, 255})}});
  struct Case {
    SystemIconSize reported;
    std::uint32_t width;
    std::uint32_t height;
  };
  // Each reported dimension that is zero or negative becomes 32 on its own. The result has the
  // chosen width and height even when they differ: {-1, 48} gives 32 x 48 and {48, 0} gives 48 x
  // 32.
  const Case cases[] = {{{32, 32}, 32, 32}, {{0, 0}, 32, 32}, {{-1, 48}, 32, 48}, {{48, 0}, 48, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reported.width << "x" << c.reported.height);
    auto icon = decode_window_icon(ico, c.reported);
    ASSERT_TRUE(icon) << icon.error().text;
    EXPECT_EQ(icon->width, c.width);
    EXPECT_EQ(icon->height, c.height);
    // Four bytes per pixel, e.g. 32 * 48 * 4 = 6144 for the {-1, 48} case.
    EXPECT_EQ(icon->rgba.size(), std::size_t{c.width} * c.height * 4);
  }
}

TEST(WindowIcon, ThirtyTwoSquareGives4096Bytes) {
  const Bytes ico = make_ico({{16, 32, make_png(16, {9, 9, 9, 255})}, {32, 32, make_png(32, {1, 2, 3, 255})}});
  auto icon = decode_window_icon(ico, {32, 32});
  ASSERT_TRUE(icon) << icon.error().text;
  // 32 * 32 pixels at four bytes each.
  EXPECT_EQ(icon->rgba.size(), 4096u);
  // The 32 x 32 image itself is taken, not the 16 x 16 one scaled up.
  EXPECT_EQ(pixel_at(*icon, 0, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
}

TEST(WindowIcon, PixelBytesAreRedGreenBlueAlpha) {
  // A pure blue pixel with full alpha, stored as blue, green, red, alpha.
  auto icon = decode_window_icon(make_ico({{32, 32, make_dib32(32, {255, 0, 0, 255}, true)}}), {32, 32});
  ASSERT_TRUE(icon) << icon.error().text;
  // The decoder swaps the DIB's blue and red bytes, while the PNG pixel, already in red, green,
  // blue, alpha order, comes out unchanged.
  EXPECT_EQ(pixel_at(*icon, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  auto png = decode_window_icon(make_ico({{32, 32, make_png(32, {0, 0, 255, 255})}}), {32, 32});
  ASSERT_TRUE(png) << png.error().text;
  EXPECT_EQ(pixel_at(*png, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(WindowIcon, AlphaComesFromTheMaskOnlyWhenEveryAlphaIsZero) {
  // Non-zero alpha: kept everywhere, the mask (white on the top row) is not read.
  auto own_alpha = decode_window_icon(make_ico({{32, 32, make_dib32(32, {10, 20, 30, 128}, true)}}), {32, 32});
  ASSERT_TRUE(own_alpha) << own_alpha.error().text;
  // Pixel (0, 0) lies on the top row, where the mask is white, yet its alpha stays 128.
  EXPECT_EQ(pixel_at(*own_alpha, 0, 0)[3], 128);
  EXPECT_EQ(pixel_at(*own_alpha, 0, 31)[3], 128);

  // Alpha 0 everywhere: white mask pixels transparent, black ones opaque.
  auto masked = decode_window_icon(make_ico({{32, 32, make_dib32(32, {10, 20, 30, 0}, true)}}), {32, 32});
  ASSERT_TRUE(masked) << masked.error().text;
  // Top row, white mask: transparent. The colour still swaps from blue-green-red 10, 20, 30 to
  // red-green-blue 30, 20, 10.
  EXPECT_EQ(pixel_at(*masked, 3, 0), (std::array<std::uint8_t, 4>{30, 20, 10, 0}));
  EXPECT_EQ(pixel_at(*masked, 3, 1), (std::array<std::uint8_t, 4>{30, 20, 10, 255}));
  EXPECT_EQ(pixel_at(*masked, 3, 31), (std::array<std::uint8_t, 4>{30, 20, 10, 255}));
}

TEST(WindowIcon, NoIconWhenTheResourceIsMissingBrokenOrMonochrome) {
  Bytes truncated = make_ico({{32, 32, make_png(32, {1, 2, 3, 255})}});
  // The ICO loses its last ten bytes, so it no longer holds everything that was written for its
  // one image.
  truncated.resize(truncated.size() - 10);
  Bytes broken_png = make_png(32, {1, 2, 3, 255});
  // Forty bytes keep the start of the PNG but not enough of it to decode.
  broken_png.resize(40);
  const struct {
    const char* name;
    Bytes ico;
  } cases[] = {
      {"missing", {}},
      {"not an icon", {'G', 'I', 'F', '8', '9', 'a'}},
      {"cut image", truncated},
      {"undecodable png", make_ico({{32, 32, broken_png}})},
      {"monochrome", make_ico({{32, 1, make_monochrome_dib(32)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // load_default_window_icon gives no value in every case, while the decode call below exposes
    // the error text for the monochrome one.
    EXPECT_FALSE(load_default_window_icon(c.ico, {32, 32}).has_value());
  }
  auto monochrome = decode_window_icon(make_ico({{32, 1, make_monochrome_dib(32)}}), {32, 32});
  ASSERT_FALSE(monochrome);
  EXPECT_EQ(monochrome.error().text, "monochrome icons are not supported");
}

TEST(WindowIcon, GroupSizesAreEachImageAtItsOwnSizeSmallestFirst) {
  Bytes broken_png = make_png(24, {1, 2, 3, 255});
  broken_png.resize(40);
  const Bytes ico = make_ico({{48, 32, make_png(48, {4, 5, 6, 255})},
                              {16, 32, make_dib32(16, {10, 20, 30, 255}, true)},
                              {24, 32, broken_png},
                              {48, 8, make_png(48, {7, 7, 7, 255})}});
  // Entries come in the order 48, 16, 24, 48; the result is ordered by size instead.
  const auto sizes = decode_icon_group_sizes(ico);
  // The undecodable 24 x 24 image is left out; the two 48 x 48 entries give one size.
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].width, 16u);
  // Row 5 of the 16-pixel DIB comes out in red, green, blue order with its own alpha of 255.
  EXPECT_EQ(pixel_at(sizes[0], 0, 5), (std::array<std::uint8_t, 4>{30, 20, 10, 255}));
  EXPECT_EQ(sizes[1].width, 48u);
  EXPECT_EQ(sizes[1].rgba.size(), 48u * 48u * 4u);
  // The 48 x 48 size carries the colour of the 32-bit entry, 4, 5, 6, not the 7, 7, 7 of the entry
  // marked 8-bit.
  EXPECT_EQ(pixel_at(sizes[1], 47, 47), (std::array<std::uint8_t, 4>{4, 5, 6, 255}));
  // Bytes that are not an ICO give an empty list rather than an error.
  EXPECT_TRUE(decode_icon_group_sizes(Bytes{'G', 'I', 'F'}).empty());
}

// Palette images read their colours through a palette whose size the header
// gives; every byte they need must lie inside the image, and one missing
// byte is enough to refuse it.
TEST(WindowIcon, PaletteImagesDecodeAndCutOnesAreRefused) {
  // Blue, green, red, reserved: pure blue with a zero fourth byte.
  const Bgra blue = {255, 0, 0, 0};
  const struct {
    const char* name;
    Bytes dib;
  } images[] = {
      {"8-bit, full palette", make_palette_dib(16, 8, 0, blue)},
      {"8-bit, two colours", make_palette_dib(16, 8, 2, blue)},
      {"4-bit, full palette", make_palette_dib(16, 4, 0, blue)},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    // The directory entry is marked 8-bit for every image, including the 4-bit one.
    auto icon = decode_window_icon(make_ico({{16, 8, image.dib}}), {16, 16});
    ASSERT_TRUE(icon) << icon.error().text;
    // Pixel (7, 7) reads palette entry 1, which is blue in red-green-blue order. It is also
    // opaque, which matches the all-black mask.
    EXPECT_EQ(pixel_at(*icon, 7, 7), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    Bytes cut = image.dib;
    // Dropping one byte removes the last byte of the mask, so even the end of the mask must be
    // present for the image to be accepted.
    cut.pop_back();
    EXPECT_FALSE(decode_window_icon(make_ico({{16, 8, cut}}), {16, 16}));
  }
}

}  // namespace
}  // namespace quorin
