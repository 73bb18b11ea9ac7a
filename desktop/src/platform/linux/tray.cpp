#include "platform/linux/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <set>

namespace quorin::platform {
namespace {

constexpr char kImageFileStem[] = "tray-icon";
constexpr int kBitsPerSample = 8;
constexpr int kRgbaBytes = 4;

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
  std::string image_path;
  std::function<void(const std::string&)> on_menu_event;
  std::vector<std::unique_ptr<MenuItemBinding>> bindings;

  ~Impl() {
    if (indicator != nullptr) {
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator);
    }
    if (!image_path.empty()) unlink(image_path.c_str());
  }
};

TrayIcon::TrayIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TrayIcon::~TrayIcon() = default;

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const std::string& identifier, TrayIconAttributes attributes,
                                                   const std::string& private_directory) {
  auto impl = std::make_unique<Impl>();
  impl->on_menu_event = std::move(attributes.on_menu_event);

  // The installed theme icon named after the application lets the tray host
  // pick the size that fits its panel and scale; without one, the image is
  // handed over as a file. An image that cannot be written is skipped: the
  // icon is built without one.
  std::string icon_name;
  if (attributes.image && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), identifier.c_str())) {
    icon_name = identifier;
  } else if (attributes.image) {
    if (auto path = write_image_file(*attributes.image, private_directory)) icon_name = impl->image_path = *path;
  }

  impl->menu = gtk_menu_new();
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

  impl->indicator = app_indicator_new(identifier.c_str(), icon_name.c_str(),
                                      APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (impl->indicator == nullptr) return Error{"failed to create the tray icon"};
  // A StatusNotifierItem that carries only a menu opens it on a left click
  // too; no separate activate target is set, so a left click does nothing else.
  app_indicator_set_menu(impl->indicator, GTK_MENU(impl->menu));
  // No title or tooltip is set: the item's title stays the library's default,
  // the application's name.
  app_indicator_set_status(impl->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(impl)));
}

}  // namespace quorin::platform
