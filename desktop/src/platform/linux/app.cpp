#include "platform/linux/app.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include "platform/linux/bridge.hpp"
#include "platform/linux/built_in_scheme.hpp"
#include "platform/linux/bus_flush.hpp"
#include "platform/linux/default_window_icon.hpp"
#include "platform/linux/desktop_notifier.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/page_scripts.hpp"
#include "platform/linux/runtime_directory.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/tray_host_watch.hpp"
#include "platform/linux/web_data.hpp"

namespace quorin::platform {
namespace {

constexpr std::size_t kCallKeyBytes = 32;
constexpr guint kExitDeliveryGraceMs = 2'000;

// A fresh key per start from the kernel's cryptographic source, as hex text.
std::string make_call_key() {
  unsigned char bytes[kCallKeyBytes];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char byte : bytes) {
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 0x0F]);
  }
  return key;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// What workers hold of the application. It only reads the shared stop state
// and posts to the main thread; the application itself is reached inside the
// posted work, which runs on the main thread while the loop still runs, that
// is while the application exists.
class App::Link final : public AppHandle {
 public:
  Link(App& app, MainThread main_thread) : app_(&app), main_thread_(std::move(main_thread)) {}

  bool emit(std::string_view event, const nlohmann::json& payload) override {
    if (main_thread_.stopping()) return false;
    main_thread_.post([app = app_, event = std::string(event),
                       text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
      app->bridge_->deliver(event, text);
    });
    return true;
  }

  void request_exit(int exit_code) override {
    if (!main_thread_.begin_stopping()) return;
    main_thread_.post([app = app_, exit_code] { app->end_loop_after_deliveries(exit_code); });
  }

  bool stopping() const override { return main_thread_.stopping(); }

 private:
  App* app_;
  MainThread main_thread_;
};

// The runtime is never joined: when the program ends, a download in flight
// stops where it is instead of holding the exit up.
App::App(AppContext context)
    : context_(std::move(context)),
      runtime_(*new AsyncRuntime(kRuntimeWorkerThreads)),
      handle_(std::make_shared<Link>(*this, main_thread_)) {}

App::~App() {
  // Nothing queued may reach the objects below once they start to go.
  main_thread_.close();
  if (exit_grace_timer_ != 0) g_source_remove(exit_grace_timer_);
  notifier_.reset();
  tray_icon_.reset();
  windows_.clear();
  bridge_.reset();
  if (session_bus_ != nullptr) g_object_unref(session_bus_);
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

std::shared_ptr<AppHandle> App::handle_impl() const { return handle_; }

Result<ShellWindow*> App::create_window_impl(const WindowAttributes& attributes) {
  if (windows_.contains(attributes.label)) return Error{"a window labelled " + attributes.label + " already exists"};
  WebKitUserContentManager* content = bridge_->content_manager_for(attributes.label);
  auto window = Window::create(attributes, web_context_, content,
                               [this](Window& target, WindowEvent& event) { dispatch_window_event(target, event); });
  if (!window) return window.error();
  Window* created = window->get();
  windows_.emplace(attributes.label, std::move(window).value());
  return created;
}

Window* App::page_window(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

Result<void> App::create_tray_icon_impl(TrayIconAttributes attributes) {
  // The tray icon and its menu talk on the process's shared session-bus
  // connection. It is held from here on, so that it outlives the tray icon and
  // what the icon said last can still be written out at exit.
  if (session_bus_ == nullptr) session_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  auto icon = TrayIcon::create(context_.configuration.identifier, std::move(attributes), private_directory_,
                               [this] { return tray_host_watch_ != nullptr && tray_host_watch_->host_present(); });
  if (!icon) return icon.error();
  tray_icon_ = std::move(icon).value();
  return success();
}

Result<void> App::notify_impl(const std::string& title, const std::string& body, const std::string& link) {
  if (!notifier_) {
    notifier_ = std::make_unique<DesktopNotifier>(*handle_, [this](const std::string& activation_token) {
      if (notification_click_) notification_click_(*this, activation_token);
    });
  }
  return notifier_->notify(title, body, link);
}

void App::end_loop_after_deliveries(int exit_code) {
  exit_code_ = exit_code;
  // Events emitted before the exit still reach the page; a page that does
  // not answer holds the exit up for a bounded time only.
  exit_grace_timer_ = g_timeout_add(
      kExitDeliveryGraceMs,
      [](gpointer app) -> gboolean {
        auto* self = static_cast<App*>(app);
        self->exit_grace_timer_ = 0;
        self->end_loop();
        return G_SOURCE_REMOVE;
      },
      this);
  bridge_->when_delivered([this] { end_loop(); });
}

void App::end_loop() {
  if (exit_grace_timer_ != 0) {
    g_source_remove(exit_grace_timer_);
    exit_grace_timer_ = 0;
  }
  if (main_loop_ != nullptr) g_main_loop_quit(static_cast<GMainLoop*>(main_loop_));
}

void App::dispatch_window_event(Window& window, WindowEvent& event) {
  const bool host = tray_host_watch_ != nullptr && tray_host_watch_->host_present();
  event.set_tray_host(host ? WindowEvent::TrayHost::Present : WindowEvent::TrayHost::Absent);
  for (auto& listener : window_listeners_) listener(window, event);
}

AppBuilder::AppBuilder() { handlers_.call_key = make_call_key(); }
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::register_page_notification_service() {
  handlers_.page_notifications = true;
  return *this;
}

AppBuilder& AppBuilder::register_single_instance(SecondInstanceCallback callback) {
  handlers_.second_instance = std::move(callback);
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  handlers_.command_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  handlers_.setup = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventListener listener) {
  handlers_.window_listeners.push_back(std::move(listener));
  return *this;
}

AppBuilder& AppBuilder::on_notification_click(NotificationClickHandler handler) {
  handlers_.notification_click = std::move(handler);
  return *this;
}

PageScripts AppBuilder::page_scripts() const {
  std::string privileged = replace_all(std::string(bridge_privileged_script()), kCallKeyPlaceholder, handlers_.call_key);
  std::string facade(bridge_facade_script());
  for (std::string* script : {&privileged, &facade}) {
    *script = replace_all(std::move(*script), kBridgeChannelPlaceholder, kBridgeChannel);
    *script = replace_all(std::move(*script), kDragRegionAttributePlaceholder, kShellDragRegionAttribute);
  }
  std::string services;
  if (handlers_.page_notifications) services.append(page_notifications_script()).append(",");
  facade = replace_all(std::move(facade), kPageServicesPlaceholder, services);
  return {.privileged = std::move(privileged), .facade = std::move(facade)};
}

Result<int> AppBuilder::run(AppContext context) {
  g_set_prgname(context.configuration.identifier.c_str());
  g_set_application_name(context.configuration.product_name.c_str());
  std::string activation_token = launcher_activation_token();
  if (!gtk_init_check(nullptr, nullptr)) return Error{"failed to initialise GTK: cannot open the display"};
  BusesToFlush buses;
  auto served = App::serve(std::move(handlers_), std::move(context), std::move(activation_token), buses);
  // The application is gone; what it said on the bus (the answer to the tray
  // menu's call among it) is written out before the process ends.
  buses.flush(kBusFlushLimit);
  return served;
}

Result<int> App::serve(AppBuilder::Handlers handlers, AppContext context, std::string activation_token,
                       BusesToFlush& buses) {
  App app(std::move(context));
  set_default_window_icon(app.context().window_icon_sizes);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  app.main_loop_ = loop;
  app.command_handler_ = std::move(handlers.command_handler);
  app.window_listeners_ = std::move(handlers.window_listeners);
  app.notification_click_ = std::move(handlers.notification_click);
  app.bridge_ = std::make_unique<Bridge>(app, handlers.call_key);

  // The services start in the order they were registered. A second instance
  // hands its arguments over and ends before it has any window.
  auto directory = private_runtime_directory(app.context().configuration.identifier);
  if (!directory) return Error{directory.error().text};
  app.private_directory_ = *directory;
  std::unique_ptr<SingleInstance> single_instance;
  if (handlers.second_instance) {
    auto started = SingleInstance::start(
        app.context().configuration.identifier,
        [&app, callback = *handlers.second_instance](SecondLaunch launch) { callback(app, std::move(launch)); },
        std::move(activation_token));
    if (!started) return Error{started.error().text};
    if ((*started)->role() == SingleInstance::Role::Second) return 0;
    single_instance = std::move(started).value();
  }
  app.tray_host_watch_ = TrayHostWatch::start();
  app.web_context_ = create_web_context(app.context().configuration.identifier);
  register_built_in_scheme(app.web_context_, *app.context().built_in_files, app.runtime(),
                           app.main_thread(), app.context().configuration.connect_page_url());

  // The setup step runs once the loop is ready; a failure ends the loop.
  std::optional<Error> setup_failure;
  struct SetupCall {
    SetupStep step;
    App* app;
    std::optional<Error>* failure;
    GMainLoop* loop;
  } setup_call{std::move(handlers.setup), &app, &setup_failure, loop};
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<SetupCall*>(data);
        if (!call->step) return G_SOURCE_REMOVE;
        auto done = call->step(*call->app);
        if (!done) {
          *call->failure = done.error();
          g_main_loop_quit(call->loop);
        }
        return G_SOURCE_REMOVE;
      },
      &setup_call, nullptr);

  // Serve until an exit is requested. From then on nothing queued for the main
  // thread runs any more: the objects it would touch are about to go.
  g_main_loop_run(loop);
  app.main_thread_.begin_stopping();
  app.main_thread_.close();
  app.main_loop_ = nullptr;
  g_main_loop_unref(loop);
  buses.hold(app.session_bus_);
  if (app.notifier_) buses.hold(app.notifier_->bus());
  if (setup_failure) return Error{"error encountered during setup: " + setup_failure->text};
  return app.exit_code_;
}

}  // namespace quorin::platform
