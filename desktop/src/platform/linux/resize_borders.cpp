/*
 * Lays four invisible event boxes over a window's content in an overlay, one per edge and
 * kResizeBandWidth thick. When the pointer moves or enters, resize_edge_at picks the edge under it
 * and the matching named cursor is set. A primary press starts the window manager's resize drag
 * from that edge. The Borders holding the bands is stored as data on the overlay and is freed with
 * it. A window-state handler hides all bands while the window is maximised, full-screen, tiled or
 * not resizable.
 */
#include "platform/linux/resize_borders.hpp"

#include <array>

namespace quorin::platform {
namespace {

constexpr guint kPrimaryButton = 1;
// In any of these states the window manager sets the size itself, so the bands are hidden.
constexpr GdkWindowState kFixedSizeStates = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);

// Signal handlers keep the band's address, so a band must not move once it is connected; the
// std::array inside the heap-allocated Borders keeps it in place.
struct Band {
  Side side;
  GtkWidget* box = nullptr;
  GtkWindow* window = nullptr;
  // shown_edge means something only once cursor_set is true; together they let show_cursor skip
  // making a new cursor on every motion event.
  GdkWindowEdge shown_edge = GDK_WINDOW_EDGE_NORTH_WEST;
  bool cursor_set = false;
};

struct Borders {
  std::array<Band, 4> bands{Band{Side::Top}, Band{Side::Bottom}, Band{Side::Left}, Band{Side::Right}};
};

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  }
  // Reached only for a value outside the enum's edges.
  return "default";
}

bool is_horizontal(Side side) { return side == Side::Top || side == Side::Bottom; }

// Measures along the band: x for the top and bottom bands, y for the left and right ones, against
// the band's allocated length, so 0 is the band's left or top end.
GdkWindowEdge edge_under(const Band& band, double x, double y) {
  const int length = is_horizontal(band.side) ? gtk_widget_get_allocated_width(band.box)
                                              : gtk_widget_get_allocated_height(band.box);
  return resize_edge_at(band.side, is_horizontal(band.side) ? x : y, length);
}

// The band has no window of its own: its cursor goes on the window the
// overlay made for it, which covers the band exactly.
void show_cursor(Band& band, GdkWindowEdge edge) {
  if (band.cursor_set && band.shown_edge == edge) return;
  GdkWindow* surface = gtk_widget_get_window(band.box);
  // Before the band is realized it has no window to carry a cursor; nothing is recorded, so the
  // next event tries again.
  if (surface == nullptr) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_name(edge));
  gdk_window_set_cursor(surface, cursor);
  // gdk_window_set_cursor holds its own reference, so this one is dropped; a name the theme lacks
  // gives null, which falls back to the parent window's cursor.
  if (cursor != nullptr) g_object_unref(cursor);
  band.shown_edge = edge;
  band.cursor_set = true;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* band = static_cast<Band*>(data);
  show_cursor(*band, edge_under(*band, event->x, event->y));
  // Handled, so the motion goes no further up the widget tree.
  return TRUE;
}

gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* band = static_cast<Band*>(data);
  show_cursor(*band, edge_under(*band, event->x, event->y));
  // Not handled, so other enter handlers still see the crossing.
  return FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* band = static_cast<Band*>(data);
  // Double and triple clicks and other buttons are swallowed without starting a resize.
  if (event->type != GDK_BUTTON_PRESS || event->button != kPrimaryButton) return TRUE;
  gtk_window_begin_resize_drag(band->window, edge_under(*band, event->x, event->y), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

void set_bands_visible(Borders& borders, bool visible) {
  for (auto& band : borders.bands) gtk_widget_set_visible(band.box, visible);
}

constexpr char kBordersKey[] = "quorin-resize-borders";

gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer overlay) {
  const bool fixed = (event->new_window_state & kFixedSizeStates) != 0;
  auto* borders = static_cast<Borders*>(g_object_get_data(G_OBJECT(overlay), kBordersKey));
  // Visibility is recomputed only on window-state events, and gtk_window_get_resizable is read at
  // that moment.
  set_bands_visible(*borders, !fixed && gtk_window_get_resizable(GTK_WINDOW(window)));
  return FALSE;
}

GtkWidget* make_band(Band& band, GtkWindow* window) {
  band.window = window;
  band.box = gtk_event_box_new();
  // Without a visible window the band draws nothing and the page shows through it, while input
  // still reaches its input-only window.
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(band.box), FALSE);
  gtk_widget_add_events(band.box, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK);
  const bool horizontal = is_horizontal(band.side);
  // -1 leaves the long side free so that FILL alignment stretches it; for example, the top band
  // spans the full width and is 5 pixels high at the top edge.
  gtk_widget_set_size_request(band.box, horizontal ? -1 : kResizeBandWidth, horizontal ? kResizeBandWidth : -1);
  gtk_widget_set_halign(band.box, band.side == Side::Left    ? GTK_ALIGN_START
                                  : band.side == Side::Right ? GTK_ALIGN_END
                                                             : GTK_ALIGN_FILL);
  gtk_widget_set_valign(band.box, band.side == Side::Top      ? GTK_ALIGN_START
                                  : band.side == Side::Bottom ? GTK_ALIGN_END
                                                              : GTK_ALIGN_FILL);
  g_signal_connect(band.box, "motion-notify-event", G_CALLBACK(on_motion), &band);
  g_signal_connect(band.box, "enter-notify-event", G_CALLBACK(on_enter), &band);
  g_signal_connect(band.box, "button-press-event", G_CALLBACK(on_press), &band);
  return band.box;
}

}  // namespace

// Corners take priority over the side. On Top with length 800: along 10 gives NORTH_WEST (10 <
// 16), 400 gives NORTH, and 790 gives NORTH_EAST (790 >= 784). When length is below 32 the two
// zones overlap and the start corner wins.
GdkWindowEdge resize_edge_at(Side side, double along, double length) {
  const bool at_start = along < kResizeCornerLength;
  const bool at_end = along >= length - kResizeCornerLength;
  switch (side) {
    case Side::Top:
      return at_start ? GDK_WINDOW_EDGE_NORTH_WEST : at_end ? GDK_WINDOW_EDGE_NORTH_EAST : GDK_WINDOW_EDGE_NORTH;
    case Side::Bottom:
      return at_start ? GDK_WINDOW_EDGE_SOUTH_WEST : at_end ? GDK_WINDOW_EDGE_SOUTH_EAST : GDK_WINDOW_EDGE_SOUTH;
    case Side::Left:
      return at_start ? GDK_WINDOW_EDGE_NORTH_WEST : at_end ? GDK_WINDOW_EDGE_SOUTH_WEST : GDK_WINDOW_EDGE_WEST;
    case Side::Right:
      return at_start ? GDK_WINDOW_EDGE_NORTH_EAST : at_end ? GDK_WINDOW_EDGE_SOUTH_EAST : GDK_WINDOW_EDGE_EAST;
  }
  // Reached only for a Side value outside the enum.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// content becomes the overlay's main child and sets its size; the bands are stacked above it in
// the array's order.
GtkWidget* add_resize_borders(GtkWindow* window, GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  auto* borders = new Borders;
  g_object_set_data_full(G_OBJECT(overlay), kBordersKey, borders,
                         [](gpointer data) { delete static_cast<Borders*>(data); });
  for (auto& band : borders->bands) gtk_overlay_add_overlay(GTK_OVERLAY(overlay), make_band(band, window));
  // Connecting with the overlay as the object disconnects the handler when the overlay is
  // destroyed, so it never reads a Borders that has been freed.
  g_signal_connect_object(window, "window-state-event", G_CALLBACK(on_window_state), overlay, static_cast<GConnectFlags>(0));
  return overlay;
}

}  // namespace quorin::platform
