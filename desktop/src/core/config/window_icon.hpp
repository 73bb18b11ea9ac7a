#pragma once
// The default window icon: the program's own icon group (an ICO image compiled
// into the program) decoded at the system's standard icon size.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/common/result.hpp"

namespace quorin {

// What the system reports as its standard icon size; 0 or less means none.
struct SystemIconSize {
  int width = 0;
  int height = 0;
};

inline constexpr std::uint32_t kFallbackIconSize = 32;

struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width * height pixels, rows top to bottom, bytes red, green, blue, alpha.
  std::vector<std::uint8_t> rgba;
};

// Decodes the icon the way the shell loads its default window icon. Any
// failure leaves the shell without an icon; the reason is only for tests.
Result<WindowIcon> decode_window_icon(std::span<const std::uint8_t> ico, SystemIconSize system_size);

// The same, with the reason dropped: start-up goes on silently without an icon.
std::optional<WindowIcon> load_default_window_icon(std::span<const std::uint8_t> ico,
                                                   SystemIconSize system_size);

// Every size the icon group holds, smallest first, each decoded as above at
// its own size; sizes that do not decode are left out. Window managers and
// task bars pick from these the one that fits their scale.
std::vector<WindowIcon> decode_icon_group_sizes(std::span<const std::uint8_t> ico);

}  // namespace quorin
