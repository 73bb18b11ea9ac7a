#pragma once
// The page bridge: the one path between a page's `shellBridge` and the shell.
// The bridge's privileged script runs in a script world of its own in the top
// frame only; it holds the call key and the only message port, and page script
// reaches it solely through the facade `shellBridge`. Every call carries the
// key, passes the page permissions before anything else reads it, and is
// answered exactly once on the main thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/commands/dispatch_command.hpp"
#include "core/permissions/page_verdict.hpp"

namespace quorin::platform {

class App;
class Window;

// The message handler's name inside the bridge's script world:
// window.webkit.messageHandlers.shellBridge exists there and nowhere else.
inline constexpr char kBridgeMessageHandler[] = "shellBridge";
// The script world of the bridge's privileged script.
inline constexpr char kBridgeScriptWorld[] = "quorin-bridge";
inline constexpr char kCallKeyPlaceholder[] = "@QUORIN_CALL_KEY@";
// The prefix of the DOM events by which the bridge's two halves talk.
inline constexpr char kBridgeChannel[] = "quorin-bridge";
inline constexpr char kBridgeChannelPlaceholder[] = "@QUORIN_CHANNEL@";
// The attribute that marks a page's drag areas.
inline constexpr char kShellDragRegionAttribute[] = "data-shell-drag-region";
inline constexpr char kDragRegionAttributePlaceholder[] = "@QUORIN_DRAG_REGION_ATTRIBUTE@";
// Where the facade takes the registered page services' parts.
inline constexpr char kPageServicesPlaceholder[] = "/*@QUORIN_PAGE_SERVICES@*/";

class Bridge {
 public:
  Bridge(App& app, std::string call_key);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // A content manager for the page view of the window `label`, carrying the
  // page scripts (top frame only, at document start) and the message port
  // (in the bridge's script world only).
  WebKitUserContentManager* content_manager_for(const std::string& label);

  // Hands an event to the pages of every window, or of `target` only, that
  // the page permissions admit for listening when the event is handed over.
  void deliver(std::string_view event, const std::string& payload_json, std::string_view target = {});

  // Runs `done` once every event handed over so far has reached its page (or
  // failed to), so that an exit does not cut the last events off.
  void when_delivered(std::function<void()> done);

 private:
  struct Port {
    Bridge* bridge;
    std::string label;
  };
  class WindowHost;
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer port);
  static void on_delivery_done(GObject* view, GAsyncResult* result, gpointer bridge);
  void handle(const std::string& label, JSCValue* message, std::unique_ptr<Responder> responder);
  // The page permissions' decision for the page that `window` shows now.
  bool page_admits(Window& window, std::string_view operation);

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
