#pragma once
// The icon every window of the shell shows in task bars, window switchers and
// its _NET_WM_ICON property: the icon group at each of its sizes.

#include <vector>

#include "core/config/window_icon.hpp"

namespace quorin::platform {

// Sets the icon for every window made afterwards; nothing when `sizes` is empty.
void set_default_window_icon(const std::vector<WindowIcon>& sizes);

}  // namespace quorin::platform
