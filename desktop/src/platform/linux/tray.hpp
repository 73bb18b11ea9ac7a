#pragma once
// The notification-area icon: a StatusNotifierItem with a menu, through
// Ayatana AppIndicator.

#include <functional>
#include <memory>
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

class TrayIcon {
 public:
  // `identifier` names the item; `private_directory` receives the image file
  // that the tray host reads, removed again with the icon.
  static Result<std::unique_ptr<TrayIcon>> create(const std::string& identifier, TrayIconAttributes attributes,
                                                  const std::string& private_directory);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  struct Impl;
  explicit TrayIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorin::platform
