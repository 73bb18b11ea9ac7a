#pragma once
// The Linux backend of the platform interface (platform/application.hpp): the
// running application that owns the event loop, the windows, the tray icon,
// the desktop notifications and the page bridge, on GTK, WebKitGTK and GDBus.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/window.hpp"

using GDBusConnection = struct _GDBusConnection;

namespace quorin::platform {

class Bridge;
class BusesToFlush;
class DesktopNotifier;
class TrayHostWatch;

inline constexpr unsigned kRuntimeWorkerThreads = 4;

// The running application. It lives on the main thread and is used there
// only; workers get handle(), which outlives it.
class App final : public Application {
 public:
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the application that `handlers` describe until an exit is requested
  // (AppBuilder::run on this backend). Connections to flush before the
  // process ends are left in `buses`.
  static Result<int> serve(AppBuilder::Handlers handlers, AppContext context, std::string activation_token,
                           BusesToFlush& buses);

  const MainThread& main_thread() const { return main_thread_; }
  // The window labelled `label` with its page view, for the bridge.
  Window* page_window(std::string_view label) const;

 protected:
  const AppContext& context_impl() const override { return context_; }
  AsyncRuntime& runtime_impl() override { return runtime_; }
  std::shared_ptr<AppHandle> handle_impl() const override;
  void post_impl(std::function<void()> work) override { main_thread_.post(std::move(work)); }
  Result<ShellWindow*> create_window_impl(const WindowAttributes& attributes) override;
  ShellWindow* window_impl(std::string_view label) override { return page_window(label); }
  Result<void> create_tray_icon_impl(TrayIconAttributes attributes) override;
  Result<void> notify_impl(const std::string& title, const std::string& body, const std::string& link) override;

 private:
  friend class Bridge;
  class Link;
  explicit App(AppContext context);
  void dispatch_window_event(Window& window, WindowEvent& event);
  // Lets the events emitted so far reach their pages (for a bounded time),
  // then ends the event loop.
  void end_loop_after_deliveries(int exit_code);
  void end_loop();

  AppContext context_;
  AsyncRuntime& runtime_;
  MainThread main_thread_;
  std::shared_ptr<Link> handle_;
  std::string private_directory_;
  // Made after the single-instance lock is held; see web_data.hpp.
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::unique_ptr<TrayIcon> tray_icon_;
  std::unique_ptr<TrayHostWatch> tray_host_watch_;
  // Made on the first notification; it keeps the links of those it showed.
  std::unique_ptr<DesktopNotifier> notifier_;
  std::vector<WindowEventListener> window_listeners_;
  CommandHandler command_handler_;
  NotificationClickHandler notification_click_;
  int exit_code_ = 0;
  void* main_loop_ = nullptr;
  // The process's shared session-bus connection, held from before the tray
  // icon exists until after it has gone.
  GDBusConnection* session_bus_ = nullptr;
  unsigned exit_grace_timer_ = 0;
};

}  // namespace quorin::platform
