#pragma once
// The page bridge: the one path between a page's `shellBridge` and the shell.
// Every call carries this start's call key, passes the page permissions before
// anything else reads it, and is answered exactly once on the main thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/permissions/page_verdict.hpp"

namespace quorin::platform {

class App;
class Window;

// The message handler's name on the page side: window.webkit.messageHandlers.shellBridge.
inline constexpr char kBridgeMessageHandler[] = "shellBridge";
inline constexpr char kCallKeyPlaceholder[] = "@QUORIN_CALL_KEY@";

class Bridge {
 public:
  Bridge(App& app, std::string call_key);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // A content manager for the page view of the window `label`, carrying the
  // page scripts (top frame only, at document start) and the message port.
  WebKitUserContentManager* content_manager_for(const std::string& label);

  // Hands an event to the pages of every window, or of `target` only.
  void deliver(std::string_view event, const std::string& payload_json, std::string_view target = {});

  // Runs `done` once every event handed over so far has reached its page (or
  // failed to), so that an exit does not cut the last events off.
  void when_delivered(std::function<void()> done);

 private:
  struct Port {
    Bridge* bridge;
    std::string label;
  };
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer port);
  static void on_delivery_done(GObject* view, GAsyncResult* result, gpointer bridge);
  void handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);
  // The shell's built-in operations: events and the current window.
  bool run_platform_operation(Window& window, std::string_view operation, const nlohmann::json& args,
                              nlohmann::json& result);

  App& app_;
  std::string call_key_;
  std::map<std::string, WebKitUserContentManager*> managers_;
  std::map<std::string, std::unique_ptr<Port>> ports_;
  // The permissions' verdict on the page of each window, by window label.
  std::map<std::string, PageVerdictCache, std::less<>> page_verdicts_;
  unsigned long next_listener_id_ = 1;
  unsigned pending_deliveries_ = 0;
  std::vector<std::function<void()>> on_delivered_;
};

}  // namespace quorin::platform
