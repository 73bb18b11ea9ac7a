#pragma once
// Whether a tray host can show the shell's tray icon: a StatusNotifierWatcher
// on the session bus. Desktops without one (a desktop without a tray
// extension, some tiling window managers) show no tray icon at all, so a
// hidden window could not be brought back; the watch follows the watcher
// coming and going for the life of the process.

#include <memory>

namespace quorin::platform {

inline constexpr char kStatusNotifierWatcherName[] = "org.kde.StatusNotifierWatcher";

class TrayHostWatch {
 public:
  // Starts watching on the main thread's context; the first answer comes
  // from the event loop, and until then no host counts as present.
  static std::unique_ptr<TrayHostWatch> start();
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool host_present() const { return present_; }

 private:
  TrayHostWatch() = default;
  unsigned watch_ = 0;
  bool present_ = false;
};

}  // namespace quorin::platform
