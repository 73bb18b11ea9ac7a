// The window-state queries that pages may make through the bridge; each answers
// a real value from the GTK window.

#include <string>
#include <unordered_map>

#include "core/permissions/operations.hpp"
#include "platform/linux/window.hpp"

namespace quorin::platform {
namespace {

using nlohmann::json;

json position(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int width, int height) { return {{"width", width}, {"height", height}}; }

// Converts a monitor into bridge JSON, or null for no monitor. Geometry is multiplied by that
// monitor's own scale, so a logical 1920x1080 monitor at scale 2 reports 3840x2160. The name is
// the model string when GDK has one, otherwise null.
json describe_monitor(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model != nullptr ? json(model) : json(nullptr)},
          {"position", position(geometry.x * scale, geometry.y * scale)},
          {"size", size(geometry.width * scale, geometry.height * scale)},
          {"scaleFactor", scale}};
}

GdkDisplay* display_of(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

// Gives null before the window is realized, because there is no GdkWindow to look up yet.
GdkMonitor* current_monitor(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return nullptr;
  return gdk_display_get_monitor_at_window(display_of(window), surface);
}

int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// The screen origin of the client area, multiplied by the window's scale factor; an unrealized
// window answers 0,0.
json inner_position(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  int x = 0;
  int y = 0;
  if (surface != nullptr) gdk_window_get_origin(surface, &x, &y);
  return position(x * scale_of(window), y * scale_of(window));
}

// Frame extents include the window manager's decoration; with no GdkWindow the zeroed frame makes
// the answer 0,0.
json outer_position(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkRectangle frame{};
  if (surface != nullptr) gdk_window_get_frame_extents(surface, &frame);
  return position(frame.x * scale_of(window), frame.y * scale_of(window));
}

// gtk_window_get_size gives the logical client size, so at scale 2 an 800x600 window reports
// 1600x1200.
json inner_size(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  return size(width * scale_of(window), height * scale_of(window));
}

// Falls back to the inner size while unrealized, since there is no frame to measure yet.
json outer_size(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return inner_size(window);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  return size(frame.width * scale_of(window), frame.height * scale_of(window));
}

json all_monitors(GtkWindow* window) {
  json monitors = json::array();
  GdkDisplay* display = display_of(window);
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, index)));
  }
  return monitors;
}

// The pointer position on the screen, scaled by this window's factor rather than by the factor of
// the monitor under the pointer.
json cursor_position(GtkWindow* window) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display_of(window)));
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return position(x * scale_of(window), y * scale_of(window));
}

// Reads only GTK's dark-variant preference, so the answer is always either dark or light.
json theme() {
  gboolean prefer_dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  return prefer_dark ? "dark" : "light";
}

// Scales each monitor's logical rectangle by this window's factor and returns the first one
// containing the physical point, with the left and top edges inclusive and the right and bottom
// edges exclusive. At scale 2, x=2000 falls in a monitor spanning logical 0 to 1920 because 2000 <
// 3840. A point on no monitor gives null.
json monitor_from_point(GtkWindow* window, double x, double y) {
  const int scale = scale_of(window);
  GdkDisplay* display = display_of(window);
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    if (x >= area.x * scale && x < (area.x + area.width) * scale && y >= area.y * scale &&
        y < (area.y + area.height) * scale) {
      return describe_monitor(monitor);
    }
  }
  return nullptr;
}

}  // namespace

json Window::monitor_at(double x, double y) const { return monitor_from_point(window_, x, y); }

// Compares the operation name against each known query in turn and answers the first match; a name
// that matches none gives an error result instead of null.
Result<json> Window::query(std::string_view operation) const {
  namespace op = operations;
  GtkWindow* window = window_;
  const bool decorated = gtk_window_get_decorated(window);
  const bool resizable = gtk_window_get_resizable(window);
  const bool visible = gtk_widget_get_visible(GTK_WIDGET(window));

  if (operation == op::kWindowGetAllWindows) return json::array({label_});
  if (operation == op::kWindowScaleFactor) return json(scale_of(window));
  if (operation == op::kWindowInnerPosition) return inner_position(window);
  if (operation == op::kWindowOuterPosition) return outer_position(window);
  if (operation == op::kWindowInnerSize) return inner_size(window);
  if (operation == op::kWindowOuterSize) return outer_size(window);
  if (operation == op::kWindowIsFullscreen) return json(is_fullscreen());
  if (operation == op::kWindowIsMinimized) return json(is_minimized());
  if (operation == op::kWindowIsMaximized) return json(is_maximized());
  if (operation == op::kWindowIsFocused) return json(is_focused());
  if (operation == op::kWindowIsDecorated) return json(decorated);
  if (operation == op::kWindowIsResizable) return json(resizable);
  // A window counts as maximizable exactly when it is resizable.
  if (operation == op::kWindowIsMaximizable) return json(resizable);
  // Only a window with the normal type hint counts as minimizable.
  if (operation == op::kWindowIsMinimizable) return json(gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL);
  if (operation == op::kWindowIsClosable) return json(gtk_window_get_deletable(window));
  if (operation == op::kWindowIsVisible) return json(visible);
  if (operation == op::kWindowIsEnabled) return json(gtk_widget_is_sensitive(GTK_WIDGET(window)));
  if (operation == op::kWindowIsAlwaysOnTop) return json((state_ & GDK_WINDOW_STATE_ABOVE) != 0);
  // A window without a title answers an empty string.
  if (operation == op::kWindowTitle) return json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  if (operation == op::kWindowCurrentMonitor) return describe_monitor(current_monitor(window));
  if (operation == op::kWindowPrimaryMonitor) {
    return describe_monitor(gdk_display_get_primary_monitor(display_of(window)));
  }
  if (operation == op::kWindowAvailableMonitors) return all_monitors(window);
  if (operation == op::kWindowCursorPosition) return cursor_position(window);
  if (operation == op::kWindowTheme) return theme();
  // Activity names and scene identifiers belong to other desktop systems; a
  // GTK window has neither.
  if (operation == op::kWindowActivityName || operation == op::kWindowSceneIdentifier) return json(nullptr);
  return Error{"unknown window query"};
}

}  // namespace quorin::platform
