#pragma once
// Starts tests/e2e/fake_notification_server.py on the test's session bus and
// steers it through its control interface. One instance owns one server
// process; the destructor stops it and waits until its names are free again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

namespace quorin::test {

// Generous: a loaded machine may take seconds to start python or to deliver a signal.
inline constexpr std::chrono::seconds kBusWaitTimeout{20};

// Runs the main context until `done` holds or `timeout` passes; returns `done()`.
bool run_main_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kBusWaitTimeout);

class FakeNotificationServer {
 public:
  // Reads the bus from DBUS_SESSION_BUS_ADDRESS, as the server does.
  FakeNotificationServer();
  ~FakeNotificationServer();

  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  bool running() const { return owned_; }

  // The recorded Notify calls, oldest first.
  nlohmann::json notifications();
  // ActivationToken(id, token) unless `token` is empty, then ActionInvoked(id, key).
  void invoke_action(std::uint32_t id, const std::string& action_key, const std::string& token);
  void close(std::uint32_t id);
  void set_capabilities(const std::vector<std::string>& capabilities);
  // Every Notify fails with `message` until it is set back to "".
  void set_notify_error(const std::string& message);

 private:
  GVariant* control(const char* method, GVariant* parameters, const GVariantType* reply_type = nullptr);

  GDBusConnection* bus_ = nullptr;
  GSubprocess* process_ = nullptr;
  guint watch_ = 0;
  bool owned_ = false;
  bool exited_ = false;
};

// The unique names on the bus, so that a test can see a connection being made.
std::vector<std::string> unique_bus_names();

}  // namespace quorin::test
