#pragma once
// A page window: a GTK window holding one WebKit page view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

class Window;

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

using WindowEventSink = std::function<void(Window&, WindowEvent&)>;

class Window {
 public:
  static Result<std::unique_ptr<Window>> create(const WindowAttributes& attributes, WebKitWebContext* context,
                                                WebKitUserContentManager* content, WindowEventSink events);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* gtk_window() const { return window_; }

  Result<void> show();
  Result<void> unminimize();
  // Gives the window the keyboard focus; an activation token from the
  // desktop (a startup id) lets the window manager raise it for real.
  Result<void> set_focus(const std::string& activation_token = {});
  Result<void> hide();
  // A close request, as from the window manager: the listeners decide.
  void request_close();

  void minimize();
  void toggle_maximize();
  // Hands the window to the window manager for moving once the pointer moves
  // with the primary button still held; a press that is released without
  // moving stays a click, so the page still sees double clicks.
  void start_dragging();

  bool is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  bool is_maximized() const { return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0; }
  bool is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
  bool is_focused() const { return (state_ & GDK_WINDOW_STATE_FOCUSED) != 0 || gtk_window_is_active(window_); }

  // Answers one of the window-state queries of the bridge.
  Result<nlohmann::json> query(std::string_view operation, const nlohmann::json& args) const;

 private:
  Window(std::string label, GtkWindow* window, WebKitWebView* web_view, WindowEventSink events);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_pointer_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);

  std::string label_;
  GtkWindow* window_;
  WebKitWebView* web_view_;
  WindowEventSink events_;
  GdkWindowState state_ = GdkWindowState(0);
  struct DragStart {
    bool armed = false;
    int root_x = 0;
    int root_y = 0;
  } drag_;
};

}  // namespace quorin::platform
