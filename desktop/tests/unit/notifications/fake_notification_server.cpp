/*
 * Runs a Python notification server as a child process on the session bus and drives it through
 * its control interface with blocking D-Bus calls. The constructor watches the control name before
 * starting the process, then pumps the main loop until the name is owned or the process has
 * exited. The destructor stops the process and waits both for the exit and for the loss of the
 * name. The watch and exit callbacks write the object's owned_ and exited_ flags, so those flags
 * change only while a main-loop iteration runs, as in run_main_loop_until.
 */
#include "fake_notification_server.hpp"

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace quorin::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kControlName = "com.quorin.test.FakeNotifications";
constexpr const char* kControlPath = "/com/quorin/test/FakeNotifications";
constexpr const char* kControlInterface = "com.quorin.test.FakeNotifications";
// Close reason 2 means dismissed by the user in the desktop notifications specification.
constexpr guint32 kClosedByUser = 2;
// Twenty seconds per control or bus call.
constexpr int kCallTimeoutMs = 20'000;

GDBusConnection* session_bus() {
  GError* error = nullptr;
  // The caller owns a reference to the shared session connection and must unref it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("no session bus for the test: " + message);
  }
  return bus;
}

GVariant* call_or_throw(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                        const char* method, GVariant* parameters, const GVariantType* reply_type) {
  GError* error = nullptr;
  // A floating parameters variant is consumed by the call; the reply, checked against reply_type,
  // belongs to the caller.
  GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, reply_type,
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(std::string(method) + " failed: " + message);
  }
  return reply;
}

}  // namespace

bool run_main_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  bool timed_out = false;
  // The timer only sets the flag. Its firing is itself an event, so it also wakes the blocking
  // iteration below once the time is up.
  guint timer = g_timeout_add(
      static_cast<guint>(timeout.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has already removed itself by returning G_SOURCE_REMOVE. One still pending
  // is removed here, because it points at the local flag.
  if (!timed_out) g_source_remove(timer);
  // The condition is read once more, so a wait that timed out still succeeds if the condition came
  // true in time.
  return done();
}

FakeNotificationServer::FakeNotificationServer() : bus_(session_bus()) {
  // Watching starts before the process does, so the name's appearance cannot be missed.
  watch_ = g_bus_watch_name_on_connection(
      bus_, kControlName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<FakeNotificationServer*>(self)->owned_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNotificationServer*>(self)->owned_ = false; },
      this, nullptr);
  GError* error = nullptr;
  process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error, kPython, QUORIN_FAKE_NOTIFICATION_SERVER,
                              nullptr);
  if (process_ == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the fake notification server: " + message);
  }
  g_subprocess_wait_async(
      process_, nullptr,
      [](GObject*, GAsyncResult*, gpointer self) { static_cast<FakeNotificationServer*>(self)->exited_ = true; }, this);
  // Returns with owned_ still false if the script exits first or the loop's default timeout
  // passes.
  run_main_loop_until([this] { return owned_ || exited_; });
}

FakeNotificationServer::~FakeNotificationServer() {
  if (!exited_) g_subprocess_send_signal(process_, SIGTERM);
  // The next server may only start once the bus has let go of its names; the
  // exit callback must also have run, as it still points at this object.
  run_main_loop_until([this] { return exited_ && !owned_; });
  g_object_unref(process_);
  g_bus_unwatch_name(watch_);
  g_object_unref(bus_);
}

GVariant* FakeNotificationServer::control(const char* method, GVariant* parameters, const GVariantType* reply_type) {
  return call_or_throw(bus_, kControlName, kControlPath, kControlInterface, method, parameters, reply_type);
}

nlohmann::json FakeNotificationServer::notifications() {
  GVariant* reply = control("Notifications", nullptr, G_VARIANT_TYPE("(s)"));
  const gchar* text = nullptr;
  // "&s" borrows the string from the reply, so it must be parsed before the reply is freed.
  g_variant_get(reply, "(&s)", &text);
  nlohmann::json recorded = nlohmann::json::parse(text);
  g_variant_unref(reply);
  return recorded;
}

void FakeNotificationServer::invoke_action(std::uint32_t id, const std::string& action_key, const std::string& token) {
  g_variant_unref(control("InvokeAction", g_variant_new("(uss)", id, action_key.c_str(), token.c_str())));
}

void FakeNotificationServer::close(std::uint32_t id) {
  g_variant_unref(control("Close", g_variant_new("(uu)", id, kClosedByUser)));
}

void FakeNotificationServer::set_capabilities(const std::vector<std::string>& capabilities) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& capability : capabilities) g_variant_builder_add(&list, "s", capability.c_str());
  // Passing the builder to g_variant_new ends it, so it needs no separate clear.
  g_variant_unref(control("SetCapabilities", g_variant_new("(as)", &list)));
}

void FakeNotificationServer::set_notify_error(const std::string& message) {
  g_variant_unref(control("SetNotifyError", g_variant_new("(s)", message.c_str())));
}

std::vector<std::string> unique_bus_names() {
  // g_bus_get_sync hands back the process's shared session connection, so this call adds no unique
  // name of its own.
  GDBusConnection* bus = session_bus();
  GVariant* reply = call_or_throw(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  std::vector<std::string> unique;
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    // Unique connection names start with ':'; well-known names are skipped.
    if (name[0] == ':') unique.emplace_back(name);
  }
  g_variant_iter_free(names);
  // Sorted, so that snapshots compare equal whatever order the bus lists the names in.
  std::sort(unique.begin(), unique.end());
  g_variant_unref(reply);
  g_object_unref(bus);
  return unique;
}

}  // namespace quorin::test
