/*
 * Turns each given size's RGBA pixels into a pixbuf and installs the whole list as GTK's default
 * window icon; sizes whose pixbuf cannot be made are skipped.
 */
#include "platform/linux/default_window_icon.hpp"

#include <gtk/gtk.h>

namespace quorin::platform {
namespace {

constexpr int kBitsPerSample = 8;
constexpr int kRgbaBytes = 4;

}  // namespace

void set_default_window_icon(const std::vector<WindowIcon>& sizes) {
  GList* pixbufs = nullptr;
  for (const auto& icon : sizes) {
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Rows are packed tightly at four bytes per pixel with alpha, so a 48-pixel-wide icon gives
    // 192-byte rows.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, kBitsPerSample,
                                                  static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                  static_cast<int>(icon.width) * kRgbaBytes);
    g_bytes_unref(pixels);
    if (pixbuf != nullptr) pixbufs = g_list_append(pixbufs, pixbuf);
  }
  if (pixbufs == nullptr) return;
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

}  // namespace quorin::platform
