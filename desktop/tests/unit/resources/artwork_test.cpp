// The committed artwork: the program icon file, the hicolor icons installed on
// Linux and the web client's icons and brand images.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "icon_formats.hpp"
#include "res_reader.hpp"

namespace quorin::testing {
namespace {

// QUORIN_SOURCE_ROOT is a macro defined outside this file; every artwork path here is resolved
// against the directory it names.
const std::filesystem::path kRepoRoot = QUORIN_SOURCE_ROOT;
const std::filesystem::path kProgramIcon = kRepoRoot / "desktop/icons/icon.ico";
const std::filesystem::path kHicolorDir = kRepoRoot / "desktop/resources/icons/hicolor";
const std::filesystem::path kWebPublic = kRepoRoot / "web/public";
// Each hicolor size directory holds one image under this file name.
constexpr const char* kHicolorName = "com.quorin.desktop.png";
// This is the type value an ICO header must carry for an icon file.
constexpr std::uint16_t kIconFileType = 1;

// The image must be complete and square with the given side, 8-bit truecolour with alpha, and not
// interlaced.
void expect_rgba_png(const Bytes& image, std::uint32_t side) {
  const PngInfo png = read_png_info(image);
  EXPECT_TRUE(png.complete);
  EXPECT_EQ(png.width, side);
  EXPECT_EQ(png.height, side);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, kPngColourTruecolourAlpha);
  EXPECT_EQ(png.interlace, 0);
}

// Every image of an ICO file is a PNG of the listed side, in order, with the
// directory fields Windows expects of 32-bit images.
void expect_png_icon_file(const std::filesystem::path& path, const std::vector<std::uint32_t>& sides) {
  const IconDirectory ico = parse_ico_file(read_file(path));
  EXPECT_EQ(ico.type, kIconFileType);
  ASSERT_EQ(ico.entries.size(), sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const IconDirectoryEntry& entry = ico.entries[i];
    SCOPED_TRACE(std::to_string(sides[i]) + " px");
    // The one-byte directory field cannot hold 256, so 0 is written instead: 256 becomes 0, while
    // 48 stays 48.
    const std::uint32_t directory_side = sides[i] == 256 ? 0 : sides[i];
    EXPECT_EQ(entry.width, directory_side);
    EXPECT_EQ(entry.height, directory_side);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    EXPECT_EQ(entry.byte_count, entry.image.size());
    expect_rgba_png(entry.image, sides[i]);
  }
}

TEST(Artwork, IconFilesHoldRgbaPngImages) {
  const struct {
    std::filesystem::path file;
    std::vector<std::uint32_t> sides;
  } cases[] = {
      {kProgramIcon, {16, 24, 32, 48, 64, 128, 256}},
      {kWebPublic / "favicon.ico", {16, 24, 32, 48, 64, 256}},
  };
  for (const auto& [file, sides] : cases) {
    SCOPED_TRACE(file.string());
    expect_png_icon_file(file, sides);
  }
}

TEST(Artwork, HicolorIconsAreTheProgramIconsImages) {
  const IconDirectory ico = parse_ico_file(read_file(kProgramIcon));
  ASSERT_FALSE(ico.entries.empty());
  for (const IconDirectoryEntry& entry : ico.entries) {
    // The size directory name comes from the PNG's own width, so a 48 px image is looked up under
    // "48x48".
    const std::uint32_t side = read_png_info(entry.image).width;
    const std::string size_dir = std::to_string(side) + "x" + std::to_string(side);
    SCOPED_TRACE(size_dir);
    // The installed file must be byte-for-byte the same PNG as the one embedded in the program
    // icon.
    EXPECT_EQ(read_file(kHicolorDir / size_dir / kHicolorName), entry.image);
  }
}

TEST(Artwork, WebImagesHaveTheirSizes) {
  const struct {
    const char* file;
    std::uint32_t side;
  } cases[] = {
      {"favicon-16.png", 16},         {"favicon-32.png", 32}, {"apple-touch-icon.png", 180},
      {"icon-192.png", 192},          {"icon-512.png", 512},  {"brand/quorin.png", 1000},
      {"brand/quorin-app.png", 1000},
  };
  for (const auto& [file, side] : cases) {
    SCOPED_TRACE(file);
    expect_rgba_png(read_file(kWebPublic / file), side);
  }
  // The two brand images must have identical bytes, not merely the same size.
  EXPECT_EQ(read_file(kWebPublic / "brand/quorin-app.png"), read_file(kWebPublic / "brand/quorin.png"));
}

}  // namespace
}  // namespace quorin::testing
