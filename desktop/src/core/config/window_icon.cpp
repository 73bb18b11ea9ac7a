#include "core/config/window_icon.hpp"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quorin {
namespace {

// ICO container layout (the icon file format of the Windows SDK documentation).
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::uint16_t kIconType = 1;
constexpr std::size_t kBitmapInfoHeaderSize = 40;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kBiRgb = 0;
// No icon image is decoded, and no icon made, wider or taller than this: an
// icon directory names at most 256 pixels, and a small compressed image
// must not claim gigabytes of pixels.
constexpr std::uint64_t kMaxIconDimension = 1024;
constexpr std::uint8_t kOpaque = 255;
constexpr std::uint8_t kTransparent = 0;

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

struct DirectoryEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bit_count = 0;
  std::span<const std::uint8_t> image;
};

// An image decoded at its own size: colour pixels as blue, green, red, alpha,
// and the AND mask as one byte per pixel (0 black, 255 white) when it has one.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
  std::vector<std::uint8_t> mask;
};

Result<std::vector<DirectoryEntry>> read_directory(std::span<const std::uint8_t> ico) {
  if (ico.size() < kIconDirSize || read_u16(ico, 0) != 0 || read_u16(ico, 2) != kIconType) {
    return Error{"not an icon resource"};
  }
  const std::size_t count = read_u16(ico, 4);
  if (count == 0 || ico.size() < kIconDirSize + count * kIconDirEntrySize) return Error{"icon directory is empty or cut"};
  std::vector<DirectoryEntry> entries;
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t at = kIconDirSize + index * kIconDirEntrySize;
    const std::uint32_t size = read_u32(ico, at + 8);
    const std::uint32_t offset = read_u32(ico, at + 12);
    if (offset > ico.size() || size > ico.size() - offset) return Error{"icon image lies outside the resource"};
    entries.push_back({
        // A one-byte field of 0 stands for 256 pixels.
        .width = ico[at] == 0 ? 256u : ico[at],
        .height = ico[at + 1] == 0 ? 256u : ico[at + 1],
        .bit_count = read_u16(ico, at + 6),
        .image = ico.subspan(offset, size),
    });
  }
  return entries;
}

// The image that fits the wanted size best: the nearest size, then the
// deepest colour, as the system's icon loader chooses.
const DirectoryEntry& choose_image(const std::vector<DirectoryEntry>& entries, std::uint32_t width,
                                   std::uint32_t height) {
  const auto distance = [&](const DirectoryEntry& entry) {
    return std::abs(static_cast<long>(entry.width) - static_cast<long>(width)) +
           std::abs(static_cast<long>(entry.height) - static_cast<long>(height));
  };
  return *std::min_element(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    if (distance(a) != distance(b)) return distance(a) < distance(b);
    return a.bit_count > b.bit_count;
  });
}

bool is_png(std::span<const std::uint8_t> image) {
  return image.size() >= sizeof kPngSignature && std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0;
}

Result<DecodedImage> decode_png(std::span<const std::uint8_t> image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, image.data(), image.size())) {
    return Error{std::string("PNG icon image does not decode: ") + png.message};
  }
  if (png.width > kMaxIconDimension || png.height > kMaxIconDimension) {
    png_image_free(&png);
    return Error{"PNG icon image is too large"};
  }
  png.format = PNG_FORMAT_BGRA;
  DecodedImage decoded;
  decoded.width = png.width;
  decoded.height = png.height;
  decoded.bgra.resize(static_cast<std::size_t>(png.width) * png.height * 4);
  if (!png_image_finish_read(&png, nullptr, decoded.bgra.data(), 0, nullptr)) {
    png_image_free(&png);
    return Error{std::string("PNG icon image does not decode: ") + png.message};
  }
  // A PNG image carries its transparency in its alpha channel; where every
  // alpha is 0 the derived mask makes every pixel transparent.
  decoded.mask.assign(static_cast<std::size_t>(decoded.width) * decoded.height, 255);
  return decoded;
}

// Bytes of one bitmap row, padded to four bytes. In 64 bits: a width below
// 2^31 times at most 32 bits cannot wrap.
std::uint64_t row_stride(std::uint32_t width, std::uint32_t bits) {
  return ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
}

// Takes `count` blocks of `each` bytes from `remaining`; false, and nothing
// taken, where they do not fit. Checked by division, so no product wraps.
bool take(std::uint64_t& remaining, std::uint64_t count, std::uint64_t each) {
  if (count != 0 && each > remaining / count) return false;
  remaining -= count * each;
  return true;
}

// A device-independent bitmap: the colour (XOR) image followed by the 1-bit AND
// mask, both stored bottom-up; the header's height counts both.
Result<DecodedImage> decode_dib(std::span<const std::uint8_t> image) {
  if (image.size() < kBitmapInfoHeaderSize || read_u32(image, 0) < kBitmapInfoHeaderSize) {
    return Error{"icon bitmap header is cut"};
  }
  const auto header_size = read_u32(image, 0);
  const auto width = static_cast<std::int32_t>(read_u32(image, 4));
  const auto double_height = static_cast<std::int32_t>(read_u32(image, 8));
  const std::uint16_t bits = read_u16(image, 14);
  const std::uint32_t compression = read_u32(image, 16);
  std::uint32_t colours_used = read_u32(image, 32);
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0 || compression != kBiRgb) {
    return Error{"icon bitmap has an unsupported layout"};
  }
  if (bits == 1) return Error{"monochrome icons are not supported"};
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return Error{"icon bitmap has an unsupported depth"};

  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(double_height / 2);
  if (w > kMaxIconDimension || h > kMaxIconDimension) return Error{"icon bitmap is too large"};
  if (bits <= 8 && colours_used == 0) colours_used = 1u << bits;
  // Header, palette, colour rows and mask rows must all lie inside the image
  // before any of them is read; the sizes come from the header itself.
  const std::uint64_t palette_entries = bits <= 8 ? colours_used : 0;
  const std::uint64_t colour_stride = row_stride(w, bits);
  const std::uint64_t mask_stride = row_stride(w, 1);
  std::uint64_t remaining = image.size();
  if (!take(remaining, 1, header_size) || !take(remaining, palette_entries, 4) ||
      !take(remaining, h, colour_stride) || !take(remaining, h, mask_stride)) {
    return Error{"icon bitmap is cut"};
  }
  const std::size_t palette_at = header_size;
  const std::size_t pixels_at = palette_at + palette_entries * 4;
  const std::size_t mask_at = pixels_at + colour_stride * h;

  DecodedImage decoded;
  decoded.width = w;
  decoded.height = h;
  decoded.bgra.resize(static_cast<std::size_t>(w) * h * 4);
  decoded.mask.resize(static_cast<std::size_t>(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t source_row = h - 1 - y;
    const auto* colour = image.data() + pixels_at + source_row * colour_stride;
    const auto* mask = image.data() + mask_at + source_row * mask_stride;
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* out = &decoded.bgra[(static_cast<std::size_t>(y) * w + x) * 4];
      if (bits == 32) {
        std::memcpy(out, colour + x * 4, 4);
      } else if (bits == 24) {
        std::memcpy(out, colour + x * 3, 3);
        out[3] = 0;
      } else {
        const std::uint32_t index =
            bits == 8 ? colour[x] : (x % 2 == 0 ? colour[x / 2] >> 4 : colour[x / 2] & 0x0F);
        if (index >= colours_used) return Error{"icon bitmap names a colour outside its palette"};
        std::memcpy(out, image.data() + palette_at + index * 4, 3);
        out[3] = 0;
      }
      const bool white = (mask[x / 8] >> (7 - x % 8)) & 1;
      decoded.mask[static_cast<std::size_t>(y) * w + x] = white ? 255 : 0;
    }
  }
  return decoded;
}

// Nearest-neighbour resampling to the wanted size, for an icon group without
// an image of exactly that size.
DecodedImage resample(const DecodedImage& image, std::uint32_t width, std::uint32_t height) {
  if (image.width == width && image.height == height) return image;
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  out.mask.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t source_y = static_cast<std::size_t>(y) * image.height / height;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t source_x = static_cast<std::size_t>(x) * image.width / width;
      const std::size_t from = source_y * image.width + source_x;
      const std::size_t to = static_cast<std::size_t>(y) * width + x;
      std::memcpy(&out.bgra[to * 4], &image.bgra[from * 4], 4);
      out.mask[to] = image.mask[from];
    }
  }
  return out;
}

std::uint32_t standard_dimension(int reported) {
  return reported <= 0 ? kFallbackIconSize : static_cast<std::uint32_t>(reported);
}

}  // namespace

Result<WindowIcon> decode_window_icon(std::span<const std::uint8_t> ico, SystemIconSize system_size) {
  // The standard icon size; a dimension the system does not report is 32.
  const std::uint32_t width = standard_dimension(system_size.width);
  const std::uint32_t height = standard_dimension(system_size.height);
  if (width > kMaxIconDimension || height > kMaxIconDimension) return Error{"standard icon size is too large"};

  // The image of the icon group for that size, decoded to blue, green, red, alpha.
  auto entries = read_directory(ico);
  if (!entries) return entries.error();
  const DirectoryEntry& entry = choose_image(*entries, width, height);
  auto decoded = is_png(entry.image) ? decode_png(entry.image) : decode_dib(entry.image);
  if (!decoded) return decoded.error();
  DecodedImage image = resample(*decoded, width, height);

  // Where every alpha byte is 0, the transparency comes from the mask:
  //    a black mask pixel is opaque, a white one transparent.
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  bool has_alpha = false;
  for (std::size_t pixel = 0; pixel < pixels && !has_alpha; ++pixel) has_alpha = image.bgra[pixel * 4 + 3] != 0;
  if (!has_alpha) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
      image.bgra[pixel * 4 + 3] = image.mask[pixel] == 0 ? kOpaque : kTransparent;
    }
  }

  // The tray and the window take red, green, blue, alpha.
  for (std::size_t pixel = 0; pixel < pixels; ++pixel) std::swap(image.bgra[pixel * 4], image.bgra[pixel * 4 + 2]);
  return WindowIcon{.width = width, .height = height, .rgba = std::move(image.bgra)};
}

std::optional<WindowIcon> load_default_window_icon(std::span<const std::uint8_t> ico,
                                                   SystemIconSize system_size) {
  auto icon = decode_window_icon(ico, system_size);
  if (!icon) return std::nullopt;
  return std::move(icon).value();
}

std::vector<WindowIcon> decode_icon_group_sizes(std::span<const std::uint8_t> ico) {
  auto entries = read_directory(ico);
  if (!entries) return {};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const auto& entry : *entries) sizes.emplace_back(entry.width, entry.height);
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::vector<WindowIcon> icons;
  for (const auto& [width, height] : sizes) {
    auto icon = decode_window_icon(ico, {static_cast<int>(width), static_cast<int>(height)});
    if (icon) icons.push_back(std::move(icon).value());
  }
  return icons;
}

}  // namespace quorin
