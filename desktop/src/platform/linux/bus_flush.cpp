#include "platform/linux/bus_flush.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quorin::platform {
namespace {

// Shared with the flushing threads, which may outlive the wait.
struct Flushes {
  std::mutex mutex;
  std::condition_variable done;
  std::size_t pending = 0;
};

}  // namespace

BusesToFlush::~BusesToFlush() {
  for (GDBusConnection* connection : connections_) g_object_unref(connection);
}

void BusesToFlush::hold(GDBusConnection* connection) {
  if (connection != nullptr) connections_.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
}

void BusesToFlush::flush(std::chrono::milliseconds limit) const {
  auto flushes = std::make_shared<Flushes>();
  for (GDBusConnection* connection : connections_) {
    if (g_dbus_connection_is_closed(connection)) continue;
    {
      std::lock_guard lock(flushes->mutex);
      ++flushes->pending;
    }
    // g_dbus_connection_flush_sync has no time limit of its own, so it runs on
    // a thread that this wait may leave behind; the process ends right after.
    std::thread([flushes, connection = G_DBUS_CONNECTION(g_object_ref(connection))] {
      g_dbus_connection_flush_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
      std::lock_guard lock(flushes->mutex);
      --flushes->pending;
      flushes->done.notify_all();
    }).detach();
  }
  std::unique_lock lock(flushes->mutex);
  flushes->done.wait_for(lock, limit, [&] { return flushes->pending == 0; });
}

}  // namespace quorin::platform
