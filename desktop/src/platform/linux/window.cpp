#include "platform/linux/window.hpp"

#include "platform/linux/load_failure.hpp"
#include "platform/linux/resize_borders.hpp"

namespace quorin::platform {
namespace {

constexpr guint kPrimaryButton = 1;

// Centres a window of the given size on the work area of the primary monitor
// (the monitor of the display's first output when none is marked primary).
void centre_on_primary_work_area(GtkWindow* window, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    return;
  }
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

Window::Window(std::string label, GtkWindow* window, WebKitWebView* web_view, WindowEventSink events)
    : label_(std::move(label)), window_(window), web_view_(web_view), events_(std::move(events)) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state_event), this);
  g_signal_connect(web_view_, "motion-notify-event", G_CALLBACK(on_pointer_motion), this);
  g_signal_connect(web_view_, "button-release-event", G_CALLBACK(on_button_release), this);
}

Window::~Window() {
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

Result<std::unique_ptr<Window>> Window::create(const WindowAttributes& attributes, WebKitWebContext* context,
                                               WebKitUserContentManager* content, WindowEventSink events) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return Error{"failed to create the window " + attributes.label};
  gtk_window_set_title(GTK_WINDOW(window), attributes.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), attributes.width, attributes.height);
  if (attributes.min_width > 0 || attributes.min_height > 0) {
    GdkGeometry limits{};
    limits.min_width = attributes.min_width;
    limits.min_height = attributes.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(GTK_WINDOW(window), attributes.decorations == Decorations::Native);
  if (attributes.placement == Placement::Centred) {
    centre_on_primary_work_area(GTK_WINDOW(window), attributes.width, attributes.height);
  }

  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                "user-content-manager", content, nullptr));
  GtkWidget* body = GTK_WIDGET(web_view);
  // Without a native frame there is no border to resize by; the shell draws its own.
  if (attributes.decorations == Decorations::None) body = add_resize_borders(GTK_WINDOW(window), body);
  gtk_container_add(GTK_CONTAINER(window), body);
  attach_load_failure_page(GTK_WINDOW(window), web_view, attributes.url, attributes.title);
  webkit_web_view_load_uri(web_view, attributes.url.c_str());
  gtk_widget_show_all(window);
  return std::unique_ptr<Window>(new Window(attributes.label, GTK_WINDOW(window), web_view, std::move(events)));
}

Result<void> Window::show_impl() {
  gtk_widget_show(GTK_WIDGET(window_));
  return success();
}

Result<void> Window::unminimize_impl() {
  gtk_window_deiconify(window_);
  return success();
}

Result<void> Window::set_focus_impl(const std::string& activation_token) {
  if (!activation_token.empty()) gtk_window_set_startup_id(window_, activation_token.c_str());
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return success();
}

Result<void> Window::hide_impl() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return success();
}

void Window::request_close() {
  WindowEvent event(WindowEvent::Kind::CloseRequested);
  events_(*this, event);
  // Nothing in this shell ever lets a close through: every listener refuses it
  // and hides the window instead. A close that is not refused hides too, so
  // the window is never destroyed while the process runs.
  if (!event.close_prevented()) (void)hide();
}

void Window::minimize_impl() { gtk_window_iconify(window_); }

void Window::toggle_maximize() {
  if (is_maximized()) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void Window::start_dragging() {
  // The press that asked for the drag went to the page view; remember where
  // the pointer is and let the first motion with the button held start it.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkModifierType buttons{};
  gdk_window_get_device_position(gdk_get_default_root_window(), pointer, &drag_.root_x, &drag_.root_y, &buttons);
  drag_.armed = (buttons & GDK_BUTTON1_MASK) != 0;
}

gboolean Window::on_pointer_motion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (!window->drag_.armed) return FALSE;
  if ((event->state & GDK_BUTTON1_MASK) == 0) {
    window->drag_.armed = false;
    return FALSE;
  }
  const int x = static_cast<int>(event->x_root);
  const int y = static_cast<int>(event->y_root);
  if (!gtk_drag_check_threshold(GTK_WIDGET(window->web_view_), window->drag_.root_x, window->drag_.root_y, x, y)) {
    return FALSE;
  }
  window->drag_.armed = false;
  gtk_window_begin_move_drag(window->window_, kPrimaryButton, x, y, event->time);
  return TRUE;
}

gboolean Window::on_button_release(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<Window*>(self)->drag_.armed = false;
  return FALSE;
}

gboolean Window::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Window*>(self)->request_close();
  return TRUE;  // the window itself is never destroyed by a close request
}

gboolean Window::on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<Window*>(self)->state_ = event->new_window_state;
  return FALSE;
}

}  // namespace quorin::platform
