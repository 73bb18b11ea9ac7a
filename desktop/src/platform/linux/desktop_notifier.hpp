#pragma once
// Desktop notifications through the session bus's notification server
// (org.freedesktop.Notifications, Desktop Notifications Specification 1.2).
// A click on a notification raises the main window and hands the notification's
// link back to the page as the event "desktop-notification-activated".
//
// Everything here runs on the GTK main thread: notify() is called there by the
// command handler, and the bus signals are delivered to the main context that
// was the thread-default one when the notifier first connected.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <gio/gio.h>

#include "core/commands/app_handle.hpp"
#include "core/common/result.hpp"

namespace quorin::platform {

inline constexpr std::string_view kNotificationActivatedEvent = "desktop-notification-activated";
// Every failure to hand a notification over starts with this text.
inline constexpr std::string_view kNotifyErrorPrefix = "Windows API error: ";
// The label of the one (default) action; servers may show it on the bubble.
inline constexpr std::string_view kOpenActionLabel = "打开";

// Brings the main window forward: shown, un-minimised and focused. The token is
// the server's activation token (xdg-activation or startup id); empty when the
// server sent none.
using RaiseWindow = std::function<void(const std::string& activation_token)>;

class DesktopNotifier {
 public:
  // `bus_address` selects the bus; empty means the user's session bus. Nothing
  // connects before the first notify(), so start-up never waits for D-Bus.
  DesktopNotifier(AppHandle& app, RaiseWindow raise_window, std::string bus_address = {});
  ~DesktopNotifier();

  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows one notification with `title` as summary and `body` as body, and keeps
  // `link` for its click. Succeeds once the server has accepted it (returned an
  // id); fails with kNotifyErrorPrefix and the bus's description otherwise.
  // Nothing is retried.
  Result<void> notify(const std::string& title, const std::string& body, const std::string& link);

  // The bus connection in use, or null before the first notification; the
  // exit writes out what is still queued on it.
  GDBusConnection* bus() const { return bus_; }

 private:
  struct Shown {
    std::string link;
    // Sent by the server just before ActionInvoked, if at all.
    std::string activation_token;
  };

  Result<GDBusConnection*> connection();
  Result<bool> server_renders_body_markup(GDBusConnection* bus);
  Result<std::uint32_t> send_notify(GDBusConnection* bus, const std::string& summary, const std::string& body);

  static void on_server_signal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                               const gchar* signal, GVariant* parameters, gpointer self);
  void forget_connection();
  void on_activation_token(std::uint32_t id, std::string token);
  void on_notification_activated(std::uint32_t id, std::string_view action_key);
  void on_notification_closed(std::uint32_t id);

  AppHandle& app_;
  RaiseWindow raise_window_;
  std::string bus_address_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  // Notifications shown by this notifier and not yet clicked or closed.
  std::unordered_map<std::uint32_t, Shown> shown_;
};

}  // namespace quorin::platform
