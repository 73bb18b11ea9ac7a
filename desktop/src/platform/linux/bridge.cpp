#include "platform/linux/bridge.hpp"

#include <atomic>
#include <variant>

#include "core/bridge/page_call_router.hpp"
#include "core/commands/page_texts.hpp"
#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/main_thread.hpp"

namespace quorin::platform {
namespace {

using nlohmann::json;

// Runs in the bridge's script world, where the privileged script defined it.
constexpr char kDeliverScript[] =
    "if (typeof __quorinDeliver === 'function') return __quorinDeliver(event, payload);";

std::string serialise(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The answer to one page call. The privileged script receives one JSON text,
// either {"ok":true,"value":…} or {"ok":false,"error":"…"}; the reply itself
// is made on the main thread. A call let go of unanswered is rejected. Once
// the program is ending, answers are dropped: the pages go with it.
class PageReply final : public Responder {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context, MainThread main_thread)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_thread_(std::move(main_thread)) {}

  ~PageReply() override {
    if (!answered_) reject(kCallDroppedText);
  }

  void resolve(const json& value) override { answer({{"ok", true}, {"value", value}}); }
  void reject(const std::string& text) override { answer({{"ok", false}, {"error", text}}); }

 private:
  void answer(const json& envelope) {
    if (answered_.exchange(true) || main_thread_.stopping()) return;
    auto send = [reply = reply_, context = context_, text = serialise(envelope)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // An answer made on the event loop's thread (every call but the update)
    // goes out at once; one from a worker is queued for that thread.
    if (g_main_context_is_owner(g_main_context_default())) return send();
    main_thread_.post(std::move(send));
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  MainThread main_thread_;
  std::atomic<bool> answered_{false};
};

}  // namespace

// What the router asks of the platform for one call from one window.
class Bridge::WindowHost final : public BridgeHost {
 public:
  WindowHost(Bridge& bridge, Window& window) : bridge_(bridge), window_(window) {}

  bool admits(std::string_view operation) override { return bridge_.page_admits(window_, operation); }

  Result<json> run(const PlatformRequest& request) override {
    return std::visit([this](const auto& typed) { return run_request(typed); }, request);
  }

  bool dispatch(CommandCall& call) override {
    App& app = bridge_.app_;
    return app.command_handler_ && app.command_handler_(app, call);
  }

 private:
  Result<json> run_request(const ListenRequest&) { return json(bridge_.next_listener_id_++); }
  // Listeners live in the page's bridge script; nothing to forget here.
  Result<json> run_request(const UnlistenRequest&) { return json(nullptr); }
  Result<json> run_request(const EmitRequest& emit) {
    bridge_.deliver(emit.event, serialise(emit.payload), emit.target.value_or(std::string()));
    return json(nullptr);
  }
  Result<json> run_request(const MonitorFromPointRequest& point) { return window_.monitor_at(point.x, point.y); }
  Result<json> run_request(const WindowQueryRequest& query) { return window_.query(query.operation); }
  Result<json> run_request(const WindowActionRequest& action) {
    namespace op = operations;
    if (action.operation == op::kWindowMinimize) {
      window_.minimize();
    } else if (action.operation == op::kWindowToggleMaximize) {
      window_.toggle_maximize();
    } else if (action.operation == op::kWindowInternalToggleMaximize) {
      // The drag area's double click acts only on a window that can be resized.
      if (gtk_window_get_resizable(window_.gtk_window())) window_.toggle_maximize();
    } else if (action.operation == op::kWindowClose) {
      window_.request_close();
    } else if (action.operation == op::kWindowStartDragging) {
      window_.start_dragging();
    }
    return json(nullptr);
  }

  Bridge& bridge_;
  Window& window_;
};

Bridge::Bridge(App& app, std::string call_key) : app_(app), call_key_(std::move(call_key)) {}

Bridge::~Bridge() {
  for (auto& [label, manager] : managers_) g_object_unref(manager);
}

WebKitUserContentManager* Bridge::content_manager_for(const std::string& label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const PageScripts& scripts = app_.context().page_scripts;
  // The privileged half first, in its own world; then the facade in the page's.
  WebKitUserScript* privileged = webkit_user_script_new_for_world(
      scripts.privileged.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, privileged);
  webkit_user_script_unref(privileged);
  WebKitUserScript* facade =
      webkit_user_script_new(scripts.facade.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, facade);
  webkit_user_script_unref(facade);

  auto port = std::make_unique<Port>(Port{this, label});
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), port.get());
  // Registered for the bridge's world only: page script, in any frame, finds
  // no such handler in its own world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeMessageHandler,
                                                                         kBridgeScriptWorld);
  ports_[label] = std::move(port);
  managers_[label] = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
  return manager;
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer port) {
  // A C callback: nothing thrown may leave it. Once the reply has its owner,
  // that owner answers the call, also when it is let go of unanswered.
  auto* bound = static_cast<Port*>(port);
  std::unique_ptr<PageReply> responder;
  try {
    responder = std::make_unique<PageReply>(reply, jsc_value_get_context(message), bound->bridge->app_.main_thread());
  } catch (...) {
    webkit_script_message_reply_return_error_message(reply, kShellFailedText);
    return TRUE;
  }
  try {
    bound->bridge->handle(bound->label, message, std::move(responder));
  } catch (...) {
  }
  return TRUE;
}

void Bridge::handle(const std::string& label, JSCValue* message, std::unique_ptr<Responder> responder) {
  Window* window = app_.page_window(label);
  if (window == nullptr || !jsc_value_is_string(message)) return responder->reject(kCallRefusedText);
  char* text = jsc_value_to_string(message);
  const std::string owned = text != nullptr ? text : "";
  g_free(text);
  WindowHost host(*this, *window);
  route_page_call(owned, call_key_, label, host, std::move(responder));
}

bool Bridge::page_admits(Window& window, std::string_view operation) {
  // Decided on the address the page view shows now; its verdict is worked
  // out once per address.
  const char* uri = webkit_web_view_get_uri(window.web_view());
  const PermissionTable& permissions = app_.context().permissions;
  const PageVerdict& page = page_verdicts_[window.label()].verdict_for(permissions, uri != nullptr ? uri : "");
  return permissions.allows(operation, window.label(), page);
}

void Bridge::deliver(std::string_view event, const std::string& payload_json, std::string_view target) {
  for (const auto& [label, window] : app_.windows_) {
    if (!target.empty() && target != label) continue;
    // Decided on the page the window shows now: a page that may not listen
    // hears nothing, whatever its script has set up.
    if (!page_admits(*window, operations::kEventListen)) continue;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", std::string(event).c_str());
    g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
    ++pending_deliveries_;
    webkit_web_view_call_async_javascript_function(window->web_view(), kDeliverScript, -1,
                                                   g_variant_dict_end(&arguments), kBridgeScriptWorld, nullptr,
                                                   nullptr, on_delivery_done, this);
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
