#pragma once
// Resize borders for a window without a native frame: a thin band along each
// edge that shows the resize cursor and hands a press to the window manager's
// resize, corners included. The bands lie over the page's outermost pixels
// only, so the page's own title bar and drag areas keep working below them.

#include <gtk/gtk.h>

namespace quorin::platform {

inline constexpr int kResizeBandWidth = 5;     // logical pixels
inline constexpr int kResizeCornerLength = 16;  // along each edge, from the corner

enum class Side { Top, Bottom, Left, Right };

// The edge a press at `along` (logical pixels from the band's start, left or
// top) in a band of `length` pixels on `side` resizes: the corner within
// kResizeCornerLength of either end, the side itself elsewhere.
GdkWindowEdge resize_edge_at(Side side, double along, double length);

// Puts `content` below the resize bands of `window` and returns the widget to
// add to the window in its place. The bands are hidden while the window is
// maximised, full-screen, tiled or not resizable.
GtkWidget* add_resize_borders(GtkWindow* window, GtkWidget* content);

}  // namespace quorin::platform
