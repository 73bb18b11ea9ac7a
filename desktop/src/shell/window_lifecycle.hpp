#pragma once
// The main window "main" and the tray icon: the setup step and the handlers
// that keep the window alive for the life of the process.

#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "platform/application.hpp"

namespace quorin::shell {

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 800;
inline constexpr int kMainWindowMinWidth = 960;
inline constexpr int kMainWindowMinHeight = 600;
inline constexpr char kShowItemId[] = "show";
inline constexpr char kShowItemText[] = "打开澈屿数字云";
inline constexpr char kQuitItemId[] = "quit";
inline constexpr char kQuitItemText[] = "退出";
inline constexpr int kQuitExitCode = 0;

Result<void> setup_shell(platform::Application& app);
void show_main_window(platform::Application& app, const std::string& activation_token = {});
void handle_tray_menu_event(platform::Application& app, const std::string& item_id);
// The second launch's arguments and working directory are not used; its
// launcher's activation token lets the window come forward.
void on_second_instance(platform::Application& app, platform::SecondLaunch launch);
void hide_on_close(platform::ShellWindow& window, platform::WindowEvent& event);

}  // namespace quorin::shell
