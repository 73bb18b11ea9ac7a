#pragma once
// A window as the shell sees it, whatever the system draws it with: the
// attributes it is made from, the events it reports, and the few operations
// the shell issues on it. Every operation runs on the event loop's thread.

#include <string>

#include "core/common/result.hpp"

namespace quorin::platform {

enum class Decorations { Native, None };
enum class Placement { Default, Centred };

struct WindowAttributes {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  Decorations decorations = Decorations::Native;
  Placement placement = Placement::Default;
};

// An event of a window, handed to the window-event listeners. A close request
// can be refused by any listener.
class WindowEvent {
 public:
  enum class Kind { CloseRequested };
  // Whether a tray host shows the application's tray icon when the event
  // happens, so that a hidden window can be brought back from it.
  enum class TrayHost { Absent, Present };
  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }
  TrayHost tray_host() const { return tray_host_; }
  void set_tray_host(TrayHost tray_host) { tray_host_ = tray_host; }

 private:
  Kind kind_;
  bool close_prevented_ = false;
  TrayHost tray_host_ = TrayHost::Absent;
};

// The public operations forward to the backend's *_impl, so that what the
// shell may do with a window is listed here once.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;

  const std::string& label() const { return label_impl(); }
  Result<void> show() { return show_impl(); }
  Result<void> unminimize() { return unminimize_impl(); }
  void minimize() { minimize_impl(); }
  // Gives the window the keyboard focus; an activation token from the desktop
  // (XDG activation or a startup id) lets the window manager raise it for real.
  Result<void> set_focus(const std::string& activation_token = {}) { return set_focus_impl(activation_token); }
  Result<void> hide() { return hide_impl(); }

 protected:
  virtual const std::string& label_impl() const = 0;
  virtual Result<void> show_impl() = 0;
  virtual Result<void> unminimize_impl() = 0;
  virtual void minimize_impl() = 0;
  virtual Result<void> set_focus_impl(const std::string& activation_token) = 0;
  virtual Result<void> hide_impl() = 0;
};

}  // namespace quorin::platform
