#include "platform/linux/desktop_notifier.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config/configuration.hpp"

namespace quorin::platform {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";

constexpr const char* kGetCapabilities = "GetCapabilities";
constexpr const char* kNotify = "Notify";
constexpr const char* kActionInvoked = "ActionInvoked";
constexpr const char* kActivationToken = "ActivationToken";
constexpr const char* kNotificationClosed = "NotificationClosed";

constexpr std::string_view kBodyMarkupCapability = "body-markup";
constexpr const char* kDefaultAction = "default";
constexpr const char* kDesktopEntryHint = "desktop-entry";
// No icon of our own: the server takes it from the desktop entry.
constexpr const char* kNoIcon = "";
// 0 asks for a new notification; each call shows its own.
constexpr guint32 kNewNotification = 0;
// -1 leaves the display time to the server's default.
constexpr gint32 kServerDefaultTimeout = -1;
// The call runs on the main thread, so a hung server must not freeze the
// window for long; five seconds still leaves room for a server that the bus
// starts on demand.
constexpr int kCallTimeoutMs = 5000;

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct VariantDeleter {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct TextDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;
using TextPtr = std::unique_ptr<gchar, TextDeleter>;

Error notify_error(const GError* error) {
  return Error{std::string(kNotifyErrorPrefix) + error->message};
}

// D-Bus strings must be valid UTF-8; a stray byte would otherwise abort the
// message instead of showing a replacement character.
std::string dbus_text(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  TextPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid.get();
}

std::string escaped_markup(const std::string& text) {
  TextPtr escaped(g_markup_escape_text(text.c_str(), -1));
  return escaped.get();
}

Result<VariantPtr> call_server(GDBusConnection* bus, const char* method, GVariant* parameters,
                               const GVariantType* reply_type) {
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kServerName, kServerPath, kServerInterface, method, parameters,
                                                reply_type, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                                &raw_error);
  if (reply == nullptr) return notify_error(ErrorPtr(raw_error).get());
  return VariantPtr(reply);
}

}  // namespace

DesktopNotifier::DesktopNotifier(AppHandle& app, RaiseWindow raise_window, std::string bus_address)
    : app_(app), raise_window_(std::move(raise_window)), bus_address_(std::move(bus_address)) {}

DesktopNotifier::~DesktopNotifier() { forget_connection(); }

Result<void> DesktopNotifier::notify(const std::string& title, const std::string& body, const std::string& link) {
  auto bus = connection();
  if (!bus) return bus.error();
  // Probed on every call: the server may be replaced at any time (another
  // desktop's daemon, one started on demand), and one short round trip is
  // cheap next to showing a notification.
  auto markup = server_renders_body_markup(*bus);
  if (!markup) return markup.error();
  // The summary is plain text for every server; the body is markup only where
  // the server says so, and then the page's text must show literally.
  const std::string shown_body = *markup ? escaped_markup(dbus_text(body)) : dbus_text(body);
  auto id = send_notify(*bus, dbus_text(title), shown_body);
  if (!id) return id.error();
  shown_[*id] = Shown{.link = link, .activation_token = {}};
  return success();
}

// The connection is our own rather than the process's shared one: losing the
// bus must not end the shell (the shared connection exits on close), and a
// lost connection is simply made again on the next call.
Result<GDBusConnection*> DesktopNotifier::connection() {
  if (bus_ != nullptr && g_dbus_connection_is_closed(bus_)) forget_connection();
  if (bus_ != nullptr) return bus_;

  GError* raw_error = nullptr;
  TextPtr address(bus_address_.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error)
                                       : g_strdup(bus_address_.c_str()));
  if (!address) return notify_error(ErrorPtr(raw_error).get());
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* bus =
      g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &raw_error);
  if (bus == nullptr) return notify_error(ErrorPtr(raw_error).get());

  // Subscribed before the first Notify leaves, so that no click is missed; the
  // signals arrive on this (the main) thread's context.
  bus_ = bus;
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kServerName, kServerInterface, nullptr, kServerPath,
                                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_server_signal, this,
                                                     nullptr);
  return bus_;
}

void DesktopNotifier::forget_connection() {
  if (bus_ == nullptr) return;
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  subscription_ = 0;
  g_object_unref(bus_);
  bus_ = nullptr;
  // Ids of a bus that is gone may be handed out again by the next server.
  shown_.clear();
}

Result<bool> DesktopNotifier::server_renders_body_markup(GDBusConnection* bus) {
  auto reply = call_server(bus, kGetCapabilities, nullptr, G_VARIANT_TYPE("(as)"));
  if (!reply) return reply.error();
  gsize count = 0;
  VariantPtr list(g_variant_get_child_value(reply->get(), 0));
  const gchar** capabilities = g_variant_get_strv(list.get(), &count);
  const bool markup = std::any_of(capabilities, capabilities + count,
                                  [](const gchar* capability) { return capability == kBodyMarkupCapability; });
  g_free(capabilities);
  return markup;
}

Result<std::uint32_t> DesktopNotifier::send_notify(GDBusConnection* bus, const std::string& summary,
                                                    const std::string& body) {
  const std::string app_name(config::kIdentifier);
  const std::string open_label(kOpenActionLabel);

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", open_label.c_str());

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", kDesktopEntryHint, g_variant_new_string(app_name.c_str()));

  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", app_name.c_str(), kNewNotification, kNoIcon, summary.c_str(), body.c_str(),
                    &actions, &hints, kServerDefaultTimeout);
  auto reply = call_server(bus, kNotify, parameters, G_VARIANT_TYPE("(u)"));
  if (!reply) return reply.error();
  guint32 id = 0;
  g_variant_get(reply->get(), "(u)", &id);
  return static_cast<std::uint32_t>(id);
}

void DesktopNotifier::on_server_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* signal, GVariant* parameters, gpointer self) {
  auto& notifier = *static_cast<DesktopNotifier*>(self);
  const std::string_view name(signal);
  guint32 id = 0;
  if (name == kNotificationClosed && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    notifier.on_notification_closed(id);
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  const gchar* text = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &text);
  if (name == kActivationToken) notifier.on_activation_token(id, text);
  if (name == kActionInvoked) notifier.on_notification_activated(id, text);
}

void DesktopNotifier::on_activation_token(std::uint32_t id, std::string token) {
  const auto shown = shown_.find(id);
  if (shown != shown_.end()) shown->second.activation_token = std::move(token);
}

void DesktopNotifier::on_notification_activated(std::uint32_t id, std::string_view action_key) {
  const auto shown = shown_.find(id);
  if (shown == shown_.end() || action_key != kDefaultAction) return;
  const Shown clicked = std::move(shown->second);
  shown_.erase(shown);
  // The window comes forward before the page hears of the click, so that the
  // page navigates in a window the user can see.
  if (raise_window_) raise_window_(clicked.activation_token);
  // A page that cannot be reached has nothing to navigate; the click is spent.
  (void)app_.emit(kNotificationActivatedEvent, nlohmann::json(clicked.link));
}

void DesktopNotifier::on_notification_closed(std::uint32_t id) { shown_.erase(id); }

}  // namespace quorin::platform
