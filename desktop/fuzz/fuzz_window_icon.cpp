// The icon decoder on any bytes, at a standard size taken from the first two,
// and at every size of the icon group.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/config/window_icon.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const quorin::SystemIconSize system_size{data[0] % 80, data[1] % 80};
  auto icon = quorin::decode_window_icon(std::span(data + 2, size - 2), system_size);
  if (icon && icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4) std::abort();
  for (const auto& size : quorin::decode_icon_group_sizes(std::span(data + 2, size - 2))) {
    if (size.rgba.size() != static_cast<std::size_t>(size.width) * size.height * 4) std::abort();
  }
  return 0;
}
