#pragma once
// Writing out what is still queued on D-Bus connections before the process
// ends. GDBus sends from a thread of its own, so an answer that a handler has
// already given (the tray menu's "Event" call that chose quit) may still sit in
// its queue when the event loop ends; ending the process then would leave the
// caller with "NoReply".

#include <chrono>
#include <vector>

#include <gio/gio.h>

namespace quorin::platform {

// The most the exit waits for the bus; a bus that does not take the messages
// in that time is given up on.
inline constexpr std::chrono::milliseconds kBusFlushLimit{500};

// Connections held open past the objects that use them, so that what those
// objects said (also while they were being destroyed) can still be written.
// The process's shared session bus is dropped with its last user, and
// dropping it discards what is still queued: it has to be held from before
// its users go.
class BusesToFlush {
 public:
  BusesToFlush() = default;
  ~BusesToFlush();
  BusesToFlush(const BusesToFlush&) = delete;
  BusesToFlush& operator=(const BusesToFlush&) = delete;

  // Holds `connection` (a new reference); null is ignored.
  void hold(GDBusConnection* connection);

  // Flushes every held connection at once and returns when all are written
  // or when `limit` has passed, whichever comes first.
  void flush(std::chrono::milliseconds limit) const;

 private:
  std::vector<GDBusConnection*> connections_;
};

}  // namespace quorin::platform
