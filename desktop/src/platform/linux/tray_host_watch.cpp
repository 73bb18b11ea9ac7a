/*
 * Tracks whether the StatusNotifierWatcher name has an owner on the session bus: g_bus_watch_name
 * calls back from the event loop, setting the flag when the name appears and clearing it when it
 * vanishes.
 */
#include "platform/linux/tray_host_watch.hpp"

#include <gio/gio.h>

namespace quorin::platform {

std::unique_ptr<TrayHostWatch> TrayHostWatch::start() {
  std::unique_ptr<TrayHostWatch> watch(new TrayHostWatch);
  watch->watch_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<TrayHostWatch*>(self)->present_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<TrayHostWatch*>(self)->present_ = false; },
      watch.get(), nullptr);
  return watch;
}

TrayHostWatch::~TrayHostWatch() {
  if (watch_ != 0) g_bus_unwatch_name(watch_);
}

}  // namespace quorin::platform
