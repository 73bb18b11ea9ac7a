#include "platform/linux/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <set>
#include <string_view>

#include "platform/linux/tray_host_watch.hpp"

namespace quorin::platform {
namespace {

constexpr char kImageFileStem[] = "tray-icon";
constexpr int kBitsPerSample = 8;
constexpr int kRgbaBytes = 4;
// How often an icon that a tray host has not taken yet is looked at, how many
// looks in a row it may stay untaken while a host is there, and how many
// times it is made again before the shell gives up on it.
constexpr unsigned kRegistrationCheckSeconds = 2;
constexpr int kUntakenChecksBeforeRemake = 2;
constexpr int kMaxRemakes = 3;
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr int kWatcherCallTimeoutMs = 1000;

struct MenuItemBinding {
  std::string id;
  std::function<void(const std::string&)>* handler;
};

// Writes the image as a PNG file; the tray host loads icons by file name.
Result<std::string> write_image_file(const WindowIcon& icon, const std::string& directory) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, kBitsPerSample,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width) * kRgbaBytes, nullptr, nullptr);
  if (pixbuf == nullptr) return Error{"the icon cannot be turned into a tray image"};
  const std::string path = directory + "/" + kImageFileStem + ".png";
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = error != nullptr ? error->message : "cannot save the tray image";
    g_clear_error(&error);
    return Error{text};
  }
  return path;
}

}  // namespace

struct TrayIcon::Impl {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::string identifier;
  std::string icon_name;
  std::string image_path;
  std::function<void(const std::string&)> on_menu_event;
  std::vector<std::unique_ptr<MenuItemBinding>> bindings;
  std::function<bool()> host_present;
  unsigned registration_check = 0;
  int untaken_checks = 0;
  int remakes = 0;
  GCancellable* query = nullptr;

  ~Impl() {
    if (registration_check != 0) g_source_remove(registration_check);
    if (query != nullptr) {
      g_cancellable_cancel(query);
      g_object_unref(query);
    }
    drop_indicator();
    if (menu != nullptr) g_object_unref(menu);
    if (!image_path.empty()) unlink(image_path.c_str());
  }

  Result<void> make_indicator() {
    indicator = app_indicator_new(identifier.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator == nullptr) return Error{"failed to create the tray icon"};
    // A StatusNotifierItem that carries only a menu opens it on a left click
    // too; no separate activate target is set, so a left click does nothing
    // else.
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    // No title or tooltip is set: the item's title stays the library's
    // default, the application's name.
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return success();
  }

  void drop_indicator() {
    if (indicator == nullptr) return;
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator);
    indicator = nullptr;
  }

  // The tray library now and then loses a race at start-up: when its look-up
  // of the tray host ends before its own bus connection is ready, it never
  // offers the icon to the host and never tries again (and still reports
  // itself connected). So the host's own list of icons is asked: an icon
  // that a present host has not taken after a few looks is made again.
  static gboolean check_registration(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->host_present || !self->host_present()) {
      self->untaken_checks = 0;
      return G_SOURCE_CONTINUE;
    }
    if (self->query != nullptr) return G_SOURCE_CONTINUE;  // the last look is still out
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return G_SOURCE_CONTINUE;
    self->query = g_cancellable_new();
    g_dbus_connection_call(bus, kStatusNotifierWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kStatusNotifierWatcherName, "RegisteredStatusNotifierItems"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kWatcherCallTimeoutMs,
                           self->query, on_registered_items, self);
    g_object_unref(bus);
    return G_SOURCE_CONTINUE;
  }

  static void on_registered_items(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;  // the icon is gone
    }
    auto* self = static_cast<Impl*>(data);
    g_clear_object(&self->query);
    if (reply == nullptr) {
      g_error_free(error);
      return;  // no answer from the host this time: asked again on the next look
    }
    const bool taken = lists_this_process(reply, g_dbus_connection_get_unique_name(G_DBUS_CONNECTION(bus)));
    g_variant_unref(reply);
    self->after_look(taken);
  }

  // Hosts list an icon as its owner's bus name followed by its object path.
  static bool lists_this_process(GVariant* reply, const char* unique_name) {
    if (unique_name == nullptr) return false;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    bool found = false;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING_ARRAY)) {
      const std::string prefix = std::string(unique_name) + "/";
      gsize count = 0;
      const gchar** items = g_variant_get_strv(boxed, &count);
      for (gsize index = 0; index < count && !found; ++index) found = std::string_view(items[index]).starts_with(prefix);
      g_free(items);
    }
    g_variant_unref(boxed);
    return found;
  }

  void after_look(bool taken) {
    if (taken) {
      // From here the library follows the host coming and going itself.
      g_source_remove(registration_check);
      registration_check = 0;
      return;
    }
    if (++untaken_checks < kUntakenChecksBeforeRemake) return;
    untaken_checks = 0;
    if (remakes == kMaxRemakes) {
      g_source_remove(registration_check);
      registration_check = 0;
      return;
    }
    ++remakes;
    drop_indicator();
    if (!make_indicator()) {
      g_source_remove(registration_check);
      registration_check = 0;
    }
  }
};

TrayIcon::TrayIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TrayIcon::~TrayIcon() = default;

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const std::string& identifier, TrayIconAttributes attributes,
                                                   const std::string& private_directory,
                                                   std::function<bool()> host_present) {
  auto impl = std::make_unique<Impl>();
  impl->identifier = identifier;
  impl->on_menu_event = std::move(attributes.on_menu_event);
  impl->host_present = std::move(host_present);

  // The installed theme icon named after the application lets the tray host
  // pick the size that fits its panel and scale; without one, the image is
  // handed over as a file. An image that cannot be written is skipped: the
  // icon is built without one.
  if (attributes.image && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), identifier.c_str())) {
    impl->icon_name = identifier;
  } else if (attributes.image) {
    if (auto path = write_image_file(*attributes.image, private_directory)) impl->icon_name = impl->image_path = *path;
  }

  // The menu is held here, so that an icon made again shows the same one.
  impl->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  for (const auto& item : attributes.menu.items) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    auto binding = std::make_unique<MenuItemBinding>(MenuItemBinding{item.id, &impl->on_menu_event});
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* bound = static_cast<MenuItemBinding*>(data);
                       if (*bound->handler) (*bound->handler)(bound->id);
                     }),
                     binding.get());
    impl->bindings.push_back(std::move(binding));
    gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), widget);
  }
  gtk_widget_show_all(impl->menu);

  if (auto made = impl->make_indicator(); !made) return made.error();
  impl->registration_check = g_timeout_add_seconds(kRegistrationCheckSeconds, Impl::check_registration, impl.get());
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(impl)));
}

}  // namespace quorin::platform
