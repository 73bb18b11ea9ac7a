#include "platform/tray_menu.hpp"

#include <set>

namespace quorin::platform {

Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled) {
  if (id.empty()) return Error{"a menu item needs an id"};
  return MenuItem{std::move(id), std::move(text), enabled};
}

Result<Menu> make_menu(std::vector<MenuItem> items) {
  std::set<std::string> ids;
  for (const auto& item : items) {
    if (!ids.insert(item.id).second) return Error{"two menu items share the id " + item.id};
  }
  return Menu{std::move(items)};
}

}  // namespace quorin::platform
