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
#include "platform/shell_window.hpp"

namespace quorin::platform {

class Window;

using WindowEventSink = std::function<void(Window&, WindowEvent&)>;

class Window final : public ShellWindow {
 public:
  static Result<std::unique_ptr<Window>> create(const WindowAttributes& attributes, WebKitWebContext* context,
                                                WebKitUserContentManager* content, WindowEventSink events);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* gtk_window() const { return window_; }

  // A close request, as from the window manager: the listeners decide.
  void request_close();

  void toggle_maximize();
  // Hands the window to the window manager for moving once the pointer moves
  // with the primary button still held; a press that is released without
  // moving stays a click, so the page still sees double clicks.
  void start_dragging();

  bool is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  bool is_maximized() const { return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0; }
  bool is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
  bool is_focused() const { return (state_ & GDK_WINDOW_STATE_FOCUSED) != 0 || gtk_window_is_active(window_); }

  // Answers one of the window-state queries of the bridge that take no arguments.
  Result<nlohmann::json> query(std::string_view operation) const;
  // The monitor at a point of the screen in physical pixels, or null.
  nlohmann::json monitor_at(double x, double y) const;

 protected:
  const std::string& label_impl() const override { return label_; }
  Result<void> show_impl() override;
  Result<void> unminimize_impl() override;
  void minimize_impl() override;
  Result<void> set_focus_impl(const std::string& activation_token) override;
  Result<void> hide_impl() override;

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
