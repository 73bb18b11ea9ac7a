#include "platform/linux/bridge.hpp"

#include <atomic>

#include "core/commands/page_texts.hpp"
#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/main_thread.hpp"

namespace quorin::platform {
namespace {

using nlohmann::json;

constexpr char kCallRefused[] = "call refused: it does not carry this shell's call key";
constexpr char kDeliverScript[] =
    "if (typeof window.__shellBridgeDeliver === 'function') return window.__shellBridgeDeliver(event, payload);";

// Compares without an early exit, so the time taken says nothing about the key.
bool same_key(std::string_view presented, std::string_view expected) {
  unsigned char difference = presented.size() == expected.size() ? 0 : 1;
  for (std::size_t index = 0; index < presented.size(); ++index) {
    difference |= static_cast<unsigned char>(presented[index] ^ expected[index % expected.size()]);
  }
  return difference == 0;
}

std::string serialise(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The answer to one page call. The page side receives one JSON text, either
// {"ok":true,"value":…} or {"ok":false,"error":"…"}, and turns it into a
// resolved or rejected promise; the reply itself is made on the main thread.
// Once the program is ending, answers are dropped: the pages go with it.
class PageReply final : public Responder {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context, MainThread main_thread)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_thread_(std::move(main_thread)) {}

  ~PageReply() override {
    if (!answered_) reject("the shell dropped the call");
  }

  void resolve(const json& value) override { answer({{"ok", true}, {"value", value}}); }
  void reject(const std::string& text) override { answer({{"ok", false}, {"error", text}}); }

 private:
  void answer(const json& envelope) {
    if (answered_.exchange(true) || main_thread_.stopping()) return;
    main_thread_.post([reply = reply_, context = context_, text = serialise(envelope)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  MainThread main_thread_;
  std::atomic<bool> answered_{false};
};

struct PageCall {
  std::string key;
  std::string command;
  json args;
};

std::optional<PageCall> read_page_call(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  char* text = jsc_value_to_string(message);
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  g_free(text);
  if (!parsed.is_object()) return std::nullopt;
  auto key = parsed.find("key");
  auto command = parsed.find("cmd");
  if (key == parsed.end() || !key->is_string() || command == parsed.end() || !command->is_string()) {
    return std::nullopt;
  }
  auto args = parsed.find("args");
  return PageCall{key->get<std::string>(), command->get<std::string>(), args == parsed.end() ? json::object() : *args};
}

std::string string_argument(const json& args, const char* key) {
  auto found = args.is_object() ? args.find(key) : args.end();
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Bridge::Bridge(App& app, std::string call_key) : app_(app), call_key_(std::move(call_key)) {}

Bridge::~Bridge() {
  for (auto& [label, manager] : managers_) g_object_unref(manager);
}

WebKitUserContentManager* Bridge::content_manager_for(const std::string& label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const auto& source : app_.context().page_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  auto port = std::make_unique<Port>(Port{this, label});
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), port.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeMessageHandler, nullptr);
  ports_[label] = std::move(port);
  managers_[label] = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
  return manager;
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer port) {
  auto* bound = static_cast<Port*>(port);
  bound->bridge->handle(bound->label, message, reply);
  return TRUE;
}

void Bridge::handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto responder = std::make_unique<PageReply>(reply, jsc_value_get_context(message), app_.main_thread());
  Window* window = app_.page_window(label);
  auto call = read_page_call(message);
  // The key comes first: a call without it reaches no check and no handler.
  if (window == nullptr || !call || !same_key(call->key, call_key_)) return responder->reject(kCallRefused);

  // The page permissions decide before any argument is read, on the address
  // the page view shows now; its verdict is worked out once per address.
  const char* uri = webkit_web_view_get_uri(window->web_view());
  const PermissionTable& permissions = app_.context().permissions;
  const PageVerdict& page = page_verdicts_[label].verdict_for(permissions, uri != nullptr ? uri : "");
  if (!permissions.allows(call->command, label, page)) {
    return responder->reject(command_not_allowed_text(call->command));
  }

  json result;
  if (run_platform_operation(*window, call->command, call->args, result)) return responder->resolve(result);

  CommandCall command{std::move(call->command), std::move(call->args), label, std::move(responder)};
  const bool handled = app_.command_handler_ && app_.command_handler_(app_, command);
  if (!handled) command.responder->reject(command_not_found_text(command.name));
}

bool Bridge::run_platform_operation(Window& window, std::string_view operation, const json& args, json& result) {
  namespace op = operations;
  result = nullptr;
  if (operation == op::kEventListen) {
    result = next_listener_id_++;
  } else if (operation == op::kEventUnlisten) {
    // Listeners live in the page; nothing to forget here.
  } else if (operation == op::kEventEmit) {
    deliver(string_argument(args, "event"), serialise(args.value("payload", json())));
  } else if (operation == op::kEventEmitTo) {
    deliver(string_argument(args, "event"), serialise(args.value("payload", json())), string_argument(args, "target"));
  } else if (operation == op::kWindowMinimize) {
    window.minimize();
  } else if (operation == op::kWindowToggleMaximize) {
    window.toggle_maximize();
  } else if (operation == op::kWindowInternalToggleMaximize) {
    // The drag area's double click acts only on a window that can be resized.
    if (gtk_window_get_resizable(window.gtk_window())) window.toggle_maximize();
  } else if (operation == op::kWindowClose) {
    window.request_close();
  } else if (operation == op::kWindowStartDragging) {
    window.start_dragging();
  } else if (auto answer = window.query(operation, args)) {
    result = std::move(answer).value();
  } else {
    return false;
  }
  return true;
}

void Bridge::deliver(std::string_view event, const std::string& payload_json, std::string_view target) {
  for (const auto& [label, window] : app_.windows_) {
    if (!target.empty() && target != label) continue;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", std::string(event).c_str());
    g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
    ++pending_deliveries_;
    webkit_web_view_call_async_javascript_function(window->web_view(), kDeliverScript, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                   on_delivery_done, this);
  }
}

void Bridge::on_delivery_done(GObject* view, GAsyncResult* result, gpointer bridge) {
  // A page that went away or threw is the same as a delivered event here.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
  auto* self = static_cast<Bridge*>(bridge);
  if (--self->pending_deliveries_ > 0) return;
  auto waiting = std::move(self->on_delivered_);
  for (auto& done : waiting) done();
}

void Bridge::when_delivered(std::function<void()> done) {
  if (pending_deliveries_ == 0) return done();
  on_delivered_.push_back(std::move(done));
}

}  // namespace quorin::platform
