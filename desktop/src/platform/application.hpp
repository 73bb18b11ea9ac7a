#pragma once
// The one seam between the shell and the system it runs on. The shell's code
// (src/shell, src/main.cpp) sees only this header and the types it names; a
// backend (src/platform/linux: GTK, WebKitGTK, GDBus) implements it, and
// another system's backend would implement the same.
//
// Threads: an Application and its windows belong to the event loop's thread.
// Work from elsewhere reaches them through post(), which always queues; work
// on other threads holds handle() instead of the application.

#include <functional>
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
#include "platform/second_launch.hpp"
#include "platform/shell_window.hpp"
#include "platform/tray_menu.hpp"

namespace quorin::platform {

class Application;

using SecondInstanceCallback = std::function<void(Application&, SecondLaunch launch)>;
using CommandHandler = std::function<bool(Application&, CommandCall&)>;
using SetupStep = std::function<Result<void>(Application&)>;
using WindowEventListener = std::function<void(ShellWindow&, WindowEvent&)>;
// A click on one of the shell's desktop notifications; the token is the one
// the notification server sent for raising a window (empty when none).
using NotificationClickHandler = std::function<void(Application&, const std::string& activation_token)>;

// The running application, as the shell's handlers get it.
class Application {
 public:
  virtual ~Application() = default;

  const AppContext& context() const { return context_impl(); }
  AsyncRuntime& runtime() { return runtime_impl(); }
  // For work on other threads: emit, request_exit and stopping, safe to call
  // after the application has gone.
  std::shared_ptr<AppHandle> handle() const { return handle_impl(); }
  // Queues `work` for the event loop's thread; never runs it inline. Dropped
  // once the event loop has ended.
  void post(std::function<void()> work) { post_impl(std::move(work)); }

  Result<ShellWindow*> create_window(const WindowAttributes& attributes) { return create_window_impl(attributes); }
  ShellWindow* window(std::string_view label) { return window_impl(label); }
  Result<void> create_tray_icon(TrayIconAttributes attributes) { return create_tray_icon_impl(std::move(attributes)); }
  // Shows one desktop notification; a click on it runs the builder's
  // notification-click handler and hands `link` to the pages. A failure
  // carries the page's text.
  Result<void> notify(const std::string& title, const std::string& body, const std::string& link) {
    return notify_impl(title, body, link);
  }

  bool emit(std::string_view event, const nlohmann::json& payload) { return handle_impl()->emit(event, payload); }
  void request_exit(int exit_code) { handle_impl()->request_exit(exit_code); }

 protected:
  virtual const AppContext& context_impl() const = 0;
  virtual AsyncRuntime& runtime_impl() = 0;
  virtual std::shared_ptr<AppHandle> handle_impl() const = 0;
  virtual void post_impl(std::function<void()> work) = 0;
  virtual Result<ShellWindow*> create_window_impl(const WindowAttributes& attributes) = 0;
  virtual ShellWindow* window_impl(std::string_view label) = 0;
  virtual Result<void> create_tray_icon_impl(TrayIconAttributes attributes) = 0;
  virtual Result<void> notify_impl(const std::string& title, const std::string& body, const std::string& link) = 0;
};

// Collects the services and handlers, then runs the application on this
// system's backend, which defines run().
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
  AppBuilder& on_notification_click(NotificationClickHandler handler);

  // The two page scripts that make up `shellBridge`, this start's call key
  // and the registered page services filled in.
  PageScripts page_scripts() const;

  // Creates the event loop, starts the services (a second instance hands over
  // and ends here with exit code 0), runs the setup step once the loop is
  // ready and serves until an exit is requested. Returns the exit code, or
  // the error that kept the application from running.
  Result<int> run(AppContext context);

  // What the backend takes from the builder when it runs.
  struct Handlers {
    std::string call_key;
    bool page_notifications = false;
    std::optional<SecondInstanceCallback> second_instance;
    CommandHandler command_handler;
    SetupStep setup;
    std::vector<WindowEventListener> window_listeners;
    NotificationClickHandler notification_click;
  };

 private:
  Handlers handlers_;
};

}  // namespace quorin::platform
