#pragma once
// The notification-area icon as the shell describes it: its menu, whether a
// left click opens the menu, its image and the handler of its menu items.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "core/config/window_icon.hpp"

namespace quorin::platform {

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct Menu {
  std::vector<MenuItem> items;
};

Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled);
Result<Menu> make_menu(std::vector<MenuItem> items);

enum class MenuOnLeftClick { No, Yes };

struct TrayIconAttributes {
  Menu menu;
  MenuOnLeftClick menu_on_left_click = MenuOnLeftClick::No;
  std::optional<WindowIcon> image;
  std::function<void(const std::string& item_id)> on_menu_event;
};

}  // namespace quorin::platform
