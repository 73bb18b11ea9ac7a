#pragma once
// The window and page-view platform the shell runs on: an application builder
// that collects services and handlers, and the running application that owns
// the event loop, the windows, the tray icon and the page bridge.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_context/app_context.hpp"
#include "core/commands/app_handle.hpp"
#include "core/commands/dispatch_command.hpp"
#include "core/common/result.hpp"
#include "core/runtime/async_runtime.hpp"
#include "platform/linux/hand_over_message.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/window.hpp"

using GDBusConnection = struct _GDBusConnection;

namespace quorin::platform {

class App;
class Bridge;
class BusesToFlush;
class SingleInstance;
class TrayHostWatch;

using SecondInstanceCallback = std::function<void(App&, HandOver hand_over)>;
using CommandHandler = std::function<bool(App&, CommandCall&)>;
using SetupStep = std::function<Result<void>(App&)>;
using WindowEventListener = std::function<void(Window&, WindowEvent&)>;

inline constexpr unsigned kRuntimeWorkerThreads = 4;

// The running application. It lives on the main thread and is used there
// only; workers get handle(), which outlives it.
class App final {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppContext& context() const { return context_; }
  AsyncRuntime& runtime() { return runtime_; }
  const MainThread& main_thread() const { return main_thread_; }
  // The handle for work on other threads: emit, request_exit and stopping,
  // safe to call after this application has been destroyed.
  std::shared_ptr<AppHandle> handle() const;

  Result<Window*> create_window(const WindowAttributes& attributes);
  Window* window(std::string_view label) const;
  Result<void> create_tray_icon(TrayIconAttributes attributes);

  // The same as handle()'s, for callers on the main thread.
  bool emit(std::string_view event, const nlohmann::json& payload);
  void request_exit(int exit_code);

 private:
  friend class AppBuilder;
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
  std::vector<WindowEventListener> window_listeners_;
  CommandHandler command_handler_;
  int exit_code_ = 0;
  void* main_loop_ = nullptr;
  // The process's shared session-bus connection, held from before the tray
  // icon exists until after it has gone.
  GDBusConnection* session_bus_ = nullptr;
  unsigned exit_grace_timer_ = 0;
};

class AppBuilder {
 public:
  // Makes this start's call key and the page scripts that carry it.
  AppBuilder();
  ~AppBuilder();

  AppBuilder& register_page_notification_service();
  AppBuilder& register_single_instance(SecondInstanceCallback callback);
  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& setup(SetupStep step);
  AppBuilder& on_window_event(WindowEventListener listener);

  // The two page scripts that make up `shellBridge`, in injection order.
  std::vector<std::string> page_scripts() const;

  // Creates the event loop, starts the services (a second instance hands over
  // and ends here with exit code 0), runs the setup step once the loop is
  // ready and serves until an exit is requested. Returns the exit code, or
  // the error that kept the application from running.
  Result<int> run(AppContext context);

 private:
  Result<int> serve(AppContext context, std::string activation_token, BusesToFlush& buses);

  std::string call_key_;
  bool page_notifications_ = false;
  std::optional<SecondInstanceCallback> second_instance_;
  CommandHandler command_handler_;
  SetupStep setup_;
  std::vector<WindowEventListener> window_listeners_;
};

}  // namespace quorin::platform
