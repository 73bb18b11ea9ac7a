#include "shell/window_lifecycle.hpp"

#include "core/url/url.hpp"

namespace quorin::shell {

Result<void> setup_shell(platform::Application& app) {
  // A platform domain that forms no valid address stops the start here.
  const std::string connect_page = app.context().configuration.connect_page_url();
  auto parsed = url::parse(connect_page);
  if (!parsed) return Error{"invalid connect page address " + connect_page + ": " + parsed.error().text};

  // The window comes first: a failure further on leaves a window that the
  // failed start then takes down, never a tray icon without a window.
  auto window = app.create_window({
      .label = kMainWindowLabel,
      .url = parsed->href(),
      .title = app.context().configuration.product_name,
      .width = kMainWindowWidth,
      .height = kMainWindowHeight,
      .min_width = kMainWindowMinWidth,
      .min_height = kMainWindowMinHeight,
      .decorations = platform::Decorations::None,
      .placement = platform::Placement::Centred,
  });
  if (!window) return window.error();

  // The tray menu: "show" above "quit".
  auto show = platform::make_menu_item(kShowItemId, kShowItemText, true);
  if (!show) return show.error();
  auto quit = platform::make_menu_item(kQuitItemId, kQuitItemText, true);
  if (!quit) return quit.error();
  auto menu = platform::make_menu({*show, *quit});
  if (!menu) return menu.error();

  // The tray icon, showing the default window icon when there is one.
  return app.create_tray_icon({
      .menu = std::move(menu).value(),
      .menu_on_left_click = platform::MenuOnLeftClick::Yes,
      .image = app.context().default_window_icon,
      .on_menu_event = [&app](const std::string& id) { handle_tray_menu_event(app, id); },
  });
}

void show_main_window(platform::Application& app, const std::string& activation_token) {
  // Queued: the toast's click and the hand-over may call this from anywhere,
  // and the window is the main thread's.
  app.post([&app, activation_token] {
    platform::ShellWindow* window = app.window(kMainWindowLabel);
    if (window == nullptr) return;
    // Each step's failure is ignored; the next one runs regardless.
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus(activation_token);
  });
}

void handle_tray_menu_event(platform::Application& app, const std::string& item_id) {
  if (item_id == kShowItemId) {
    show_main_window(app);
  } else if (item_id == kQuitItemId) {
    app.request_exit(kQuitExitCode);
  }
}

void on_second_instance(platform::Application& app, platform::SecondLaunch launch) {
  show_main_window(app, launch.activation_token);
}

void hide_on_close(platform::ShellWindow& window, platform::WindowEvent& event) {
  if (event.kind() != platform::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close();
  // Without a tray host there is no tray icon to bring a hidden window back
  // from: the window is minimised instead, so that the task bar or the
  // overview still reaches it.
  if (event.tray_host() == platform::WindowEvent::TrayHost::Absent) {
    window.minimize();
    return;
  }
  (void)window.hide();
}

}  // namespace quorin::shell
