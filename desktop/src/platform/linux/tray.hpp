#pragma once
// The notification-area icon: a StatusNotifierItem with a menu, through
// Ayatana AppIndicator.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "platform/tray_menu.hpp"

namespace quorin::platform {

class TrayIcon {
 public:
  // `identifier` names the item; `private_directory` receives the image file
  // that the tray host reads, removed again with the icon. `host_present`
  // tells whether a tray host is on the session bus now.
  static Result<std::unique_ptr<TrayIcon>> create(const std::string& identifier, TrayIconAttributes attributes,
                                                  const std::string& private_directory,
                                                  std::function<bool()> host_present);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  struct Impl;
  explicit TrayIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorin::platform
