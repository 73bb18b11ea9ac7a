#include "platform/linux/app.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include "platform/linux/bridge.hpp"
#include "platform/linux/built_in_scheme.hpp"
#include "platform/linux/default_window_icon.hpp"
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

// The runtime is never joined: when the program ends, a download in flight
// stops where it is instead of holding the exit up.
App::App(AppContext context)
    : context_(std::move(context)), runtime_(*new AsyncRuntime(kRuntimeWorkerThreads)) {}

App::~App() {
  tray_icon_.reset();
  windows_.clear();
  bridge_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

Result<Window*> App::create_window(const WindowAttributes& attributes) {
  if (windows_.contains(attributes.label)) return Error{"a window labelled " + attributes.label + " already exists"};
  WebKitUserContentManager* content = bridge_->content_manager_for(attributes.label);
  auto window = Window::create(attributes, web_context_, content,
                               [this](Window& target, WindowEvent& event) { dispatch_window_event(target, event); });
  if (!window) return window.error();
  Window* created = window->get();
  windows_.emplace(attributes.label, std::move(window).value());
  return created;
}

Window* App::window(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

Result<void> App::create_tray_icon(TrayIconAttributes attributes) {
  auto icon = TrayIcon::create(context_.configuration.identifier, std::move(attributes), private_directory_);
  if (!icon) return icon.error();
  tray_icon_ = std::move(icon).value();
  return success();
}

bool App::emit(std::string_view event, const nlohmann::json& payload) {
  run_on_main_thread([this, event = std::string(event),
                      text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
    bridge_->deliver(event, text);
  });
  return true;
}

void App::request_exit(int exit_code) {
  run_on_main_thread([this, exit_code] {
    exit_code_ = exit_code;
    auto* loop = static_cast<GMainLoop*>(main_loop_);
    // Events emitted before the exit still reach the page; a page that does
    // not answer holds the exit up for a bounded time only.
    g_timeout_add(kExitDeliveryGraceMs, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop);
    bridge_->when_delivered([loop] { g_main_loop_quit(loop); });
  });
}

void App::dispatch_window_event(Window& window, WindowEvent& event) {
  const bool host = tray_host_watch_ != nullptr && tray_host_watch_->host_present();
  event.set_tray_host(host ? WindowEvent::TrayHost::Present : WindowEvent::TrayHost::Absent);
  for (auto& listener : window_listeners_) listener(window, event);
}

AppBuilder::AppBuilder() : call_key_(make_call_key()) {}
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::register_page_notification_service() {
  page_notifications_ = true;
  return *this;
}

AppBuilder& AppBuilder::register_single_instance(SecondInstanceCallback callback) {
  second_instance_ = std::move(callback);
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventListener listener) {
  window_listeners_.push_back(std::move(listener));
  return *this;
}

std::vector<std::string> AppBuilder::page_scripts() const {
  std::vector<std::string> scripts{replace_all(std::string(bridge_page_script()), kCallKeyPlaceholder, call_key_)};
  if (page_notifications_) scripts.emplace_back(page_notifications_script());
  return scripts;
}

Result<int> AppBuilder::run(AppContext context) {
  // 1. The event loop.
  g_set_prgname(context.configuration.identifier.c_str());
  g_set_application_name(context.configuration.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"failed to initialise GTK: cannot open the display"};
  App app(std::move(context));
  set_default_window_icon(app.context().window_icon_sizes);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  app.main_loop_ = loop;
  app.command_handler_ = std::move(command_handler_);
  app.window_listeners_ = std::move(window_listeners_);
  app.bridge_ = std::make_unique<Bridge>(app, call_key_);

  // 2. The services, in the order they were registered. A second instance
  //    hands its arguments over and ends before it has any window.
  auto directory = private_runtime_directory(app.context().configuration.identifier);
  if (!directory) return Error{directory.error().text};
  app.private_directory_ = *directory;
  std::unique_ptr<SingleInstance> single_instance;
  if (second_instance_) {
    auto started = SingleInstance::start(
        app.context().configuration.identifier,
        [&app, callback = *second_instance_](std::vector<std::string> arguments, std::string working_directory) {
          callback(app, std::move(arguments), std::move(working_directory));
        });
    if (!started) return Error{started.error().text};
    if ((*started)->role() == SingleInstance::Role::Second) return 0;
    single_instance = std::move(started).value();
  }
  app.tray_host_watch_ = TrayHostWatch::start();
  app.web_context_ = create_web_context(app.context().configuration.identifier);
  register_built_in_scheme(app.web_context_, *app.context().built_in_files, app.runtime(),
                           app.context().configuration.connect_page_url());

  // 3. The setup step, once the loop is ready.
  std::optional<Error> setup_failure;
  struct SetupCall {
    SetupStep step;
    App* app;
    std::optional<Error>* failure;
    GMainLoop* loop;
  } setup_call{std::move(setup_), &app, &setup_failure, loop};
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

  // 4. Serve until an exit is requested.
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  if (setup_failure) return Error{"error encountered during setup: " + setup_failure->text};
  return app.exit_code_;
}

}  // namespace quorin::platform
