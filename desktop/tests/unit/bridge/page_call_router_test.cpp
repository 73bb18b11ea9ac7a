#include "core/bridge/page_call_router.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "core/bridge/page_call.hpp"
#include "core/commands/page_texts.hpp"
#include "core/runtime/async_runtime.hpp"
#include "../commands/recording_responder.hpp"

namespace quorin {
namespace {

using nlohmann::json;

constexpr char kKey[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

using Answers = test_support::Answer;
using test_support::RecordingResponder;

// Answers each built-in operation with what it was asked, so that a case can
// check the typed request; refuses the operations in `refused`.
class FakeHost final : public BridgeHost {
 public:
  explicit FakeHost(CommandServices services) : services_(std::move(services)) {}

  bool admits(std::string_view operation) override {
    ++checks;
    return !refused.contains(std::string(operation));
  }

  Result<json> run(const PlatformRequest& request) override {
    ++runs;
    if (throw_in_run) throw std::runtime_error("boom");
    return std::visit([](const auto& typed) { return describe(typed); }, request);
  }

  bool dispatch(CommandCall& call) override { return dispatch_command(call, services_); }

  std::set<std::string> refused{"window.show", "notification.notify"};
  bool throw_in_run = false;
  int checks = 0;
  int runs = 0;

 private:
  static json describe(const ListenRequest& r) { return {{"listen", r.event}}; }
  static json describe(const UnlistenRequest& r) { return {{"unlisten", r.id}}; }
  static json describe(const EmitRequest& r) {
    return {{"emit", r.event}, {"payload", r.payload}, {"target", r.target ? json(*r.target) : json()}};
  }
  static json describe(const WindowActionRequest& r) { return {{"action", r.operation}}; }
  static json describe(const WindowQueryRequest& r) { return {{"query", r.operation}}; }
  static json describe(const MonitorFromPointRequest& r) { return {{"x", r.x}, {"y", r.y}}; }

  CommandServices services_;
};

std::string message(std::string_view command, std::string_view args_text, std::string_view key = kKey) {
  return std::string(key) + "\n" + json(command).dump() + "\n" + std::string(args_text);
}

std::string argument_error(std::string_view key, std::string_view command, std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

std::string missing(std::string_view key, std::string_view command) {
  return argument_error(key, command, "command " + std::string(command) + " missing required key " + std::string(key));
}

std::string mismatch(std::string_view key, std::string_view command, std::string_view expected,
                     std::string_view actual) {
  return argument_error(key, command,
                        "[json.exception.type_error.302] type must be " + std::string(expected) + ", but is " +
                            std::string(actual));
}

class PageCallRouterTest : public testing::Test {
 protected:
  Answers& route(const std::string& text) {
    answers_.emplace_back();
    route_page_call(text, kKey, "main", host_, std::make_unique<RecordingResponder>(answers_.back()));
    return answers_.back();
  }

  AsyncRuntime runtime_{2};
  std::vector<std::tuple<std::string, std::string, std::string>> notified_;
  std::vector<std::pair<std::string, std::string>> updates_;
  std::list<Answers> answers_;
  FakeHost host_{CommandServices{
      .version = "1.1.5",
      .notify =
          [this](const std::string& title, const std::string& body, const std::string& link) {
            notified_.emplace_back(title, body, link);
            return success();
          },
      .install_update =
          [this](const std::string& url, const std::string& sha256) -> Result<void> {
            updates_.emplace_back(url, sha256);
            if (url == "throw") throw std::runtime_error("boom");
            return success();
          },
      .runtime = &runtime_,
  }};
};

// Malformed calls of every kind: each is answered once, with the text a page
// sees, and nothing throws.
TEST_F(PageCallRouterTest, MalformedCallsAreAnsweredOnceWithTheirText) {
  struct Case {
    std::string what;
    std::string text;
    std::optional<json> resolved;
    std::string rejected;
  };
  const std::string deep_array = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string deep_payload = "{\"event\":\"e\",\"payload\":" + deep_array + "}";
  const Case cases[] = {
      // The message itself, before the key is known.
      {"one part", "hello", {}, kCallRefusedText},
      {"two parts", std::string(kKey) + "\n\"desktop_version\"", {}, kCallRefusedText},
      {"empty message", "", {}, kCallRefusedText},
      {"command not JSON", std::string(kKey) + "\n\"desktop_version\n{}", {}, kCallRefusedText},
      {"command with invalid UTF-8", std::string(kKey) + "\n\"\xff\"\n{}", {}, kCallRefusedText},
      {"command deeply nested", std::string(kKey) + "\n" + deep_array + "\n{}", {}, kCallRefusedText},
      {"no key", "\n\"desktop_version\"\n{}", {}, kCallRefusedText},
      {"wrong key", message("desktop_version", "{}", "guess"), {}, kCallRefusedText},
      {"empty key", message("desktop_version", "{}", ""), {}, kCallRefusedText},
      {"key of another length", message("desktop_version", "{}", std::string(kKey) + "0"), {}, kCallRefusedText},
      {"command as a number", std::string(kKey) + "\n5\n{}", {}, kCallRefusedText},
      // The permissions, before any argument.
      {"refused operation with bad arguments", message("window.show", "not json"), {},
       "Command window.show not allowed by ACL"},
      {"arguments that are not JSON", message("desktop_notify", "{\"title\":"), {},
       "invalid args for command `desktop_notify`: the arguments are not JSON"},
      // Program commands.
      {"version with arguments of any kind", message("desktop_version", "[1,{\"x\":null}]"), json("1.1.5"), ""},
      {"version with deep arguments", message("desktop_version", deep_array), json("1.1.5"), ""},
      {"version with arguments that are not JSON", message("desktop_version", "{\"x\":"), json("1.1.5"), ""},
      {"notify with a number", message("desktop_notify", R"({"title":1,"body":"b","link":"/"})"), {},
       mismatch("title", "desktop_notify", "string", "number")},
      {"notify with null", message("desktop_notify", R"({"title":"t","body":null,"link":"/"})"), {},
       mismatch("body", "desktop_notify", "string", "null")},
      {"notify with an array of arguments", message("desktop_notify", "[\"t\",\"b\",\"/\"]"), {},
       missing("title", "desktop_notify")},
      {"notify with a string of arguments", message("desktop_notify", "\"t\""), {},
       missing("title", "desktop_notify")},
      {"notify with extra fields", message("desktop_notify", R"({"title":"t","body":"b","link":"/","x":[1]})"),
       json(nullptr), ""},
      {"update with an object url", message("install_desktop_update", R"({"url":{},"sha256":"00"})"), {},
       mismatch("url", "install_desktop_update", "string", "object")},
      {"update with null arguments", message("install_desktop_update", "null"), {},
       missing("url", "install_desktop_update")},
      {"update whose task throws", message("install_desktop_update", R"({"url":"throw","sha256":"00"})"), {},
       kShellFailedText},
      {"unknown command", message("no_such_command", "{}"), {}, "Command no_such_command not found"},
      // Events.
      {"emit with a number of arguments", message("event.emit", "5"), {}, missing("event", "event.emit")},
      {"emit with a string of arguments", message("event.emit", "\"e\""), {}, missing("event", "event.emit")},
      {"emit with null arguments", message("event.emit", "null"), {}, missing("event", "event.emit")},
      {"emit with an array of arguments", message("event.emit", "[\"e\"]"), {}, missing("event", "event.emit")},
      {"emit with a number as event", message("event.emit", R"({"event":7})"), {},
       mismatch("event", "event.emit", "string", "number")},
      {"emit without payload", message("event.emit", R"({"event":"e"})"),
       json{{"emit", "e"}, {"payload", nullptr}, {"target", nullptr}}, ""},
      {"emit with a deep payload", message("event.emit", deep_payload), {},
       argument_error("payload", "event.emit", "nested deeper than 256 levels")},
      {"emit to with an array", message("event.emit_to", "[]"), {}, missing("target", "event.emit_to")},
      {"emit to with a number as target", message("event.emit_to", R"({"target":1,"event":"e"})"), {},
       mismatch("target", "event.emit_to", "string", "number")},
      {"emit to", message("event.emit_to", R"({"target":"main","event":"e","payload":[1]})"),
       json{{"emit", "e"}, {"payload", {1}}, {"target", "main"}}, ""},
      {"listen without event", message("event.listen", R"({"windowLabel":"main"})"), {},
       missing("event", "event.listen")},
      {"listen with a boolean", message("event.listen", R"({"event":true})"), {},
       mismatch("event", "event.listen", "string", "boolean")},
      {"unlisten with a text id", message("event.unlisten", R"({"event":"e","id":"1"})"), {},
       mismatch("id", "event.unlisten", "number", "string")},
      {"unlisten with a negative id", message("event.unlisten", R"({"id":-1})"), {},
       argument_error("id", "event.unlisten", "number must be a whole number from 0 to 9007199254740991")},
      {"unlisten with a fraction", message("event.unlisten", R"({"id":1.5})"), {},
       argument_error("id", "event.unlisten", "number must be a whole number from 0 to 9007199254740991")},
      {"unlisten beyond exact numbers", message("event.unlisten", R"({"id":9007199254740992})"), {},
       argument_error("id", "event.unlisten", "number must be a whole number from 0 to 9007199254740991")},
      {"unlisten", message("event.unlisten", R"({"id":3})"), json{{"unlisten", 3}}, ""},
      // Window operations.
      {"point with NaN sent as null", message("window.monitor_from_point", R"({"x":null,"y":1})"), {},
       mismatch("x", "window.monitor_from_point", "number", "null")},
      {"point with text", message("window.monitor_from_point", R"({"x":1,"y":"2"})"), {},
       mismatch("y", "window.monitor_from_point", "number", "string")},
      {"point without coordinates", message("window.monitor_from_point", "{}"), {},
       missing("x", "window.monitor_from_point")},
      {"point beyond doubles", message("window.monitor_from_point", R"({"x":1e999,"y":0})"), {},
       "invalid args for command `window.monitor_from_point`: the arguments are not JSON"},
      {"point", message("window.monitor_from_point", R"({"x":-5,"y":2.5})"), json{{"x", -5.0}, {"y", 2.5}}, ""},
      {"query with arguments it does not take", message("window.title", "[[1],{\"a\":2}]"),
       json{{"query", "window.title"}}, ""},
      {"drag-area toggle", message("window.internal_toggle_maximize", "7"),
       json{{"action", "window.internal_toggle_maximize"}}, ""},
      {"minimise", message("window.minimize", "{}"), json{{"action", "window.minimize"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answers& answers = route(c.text);
    ASSERT_TRUE(answers.wait_for_one());
    std::lock_guard lock(answers.mutex);
    EXPECT_EQ(answers.count, 1);
    if (c.resolved) {
      EXPECT_EQ(answers.resolved, c.resolved);
      EXPECT_EQ(answers.rejected, std::nullopt);
    } else {
      EXPECT_EQ(answers.rejected, c.rejected);
    }
  }
  runtime_.join();
  // Only the well-formed calls reached the toast and the update.
  ASSERT_EQ(notified_.size(), 1u);
  ASSERT_EQ(updates_.size(), 1u);
}

TEST_F(PageCallRouterTest, RefusedCallsReachNoHandler) {
  for (const auto& text : {message("window.show", "{}"), message("window.show", "{}", "guess"),
                           message("notification.notify", "{\"options\":{\"title\":\"x\"}}")}) {
    route(text);
  }
  EXPECT_EQ(host_.runs, 0);
  // The forged key was turned away before the permissions were asked.
  EXPECT_EQ(host_.checks, 2);
}

TEST_F(PageCallRouterTest, AnExceptionInAHandlerBecomesARejection) {
  host_.throw_in_run = true;
  Answers& answers = route(message("window.title", "{}"));
  EXPECT_EQ(answers.count, 1);
  EXPECT_EQ(answers.rejected, kShellFailedText);
}

TEST_F(PageCallRouterTest, ArgumentsBeyondTheLimitAreRefusedUnread) {
  const std::string padding(kMaxArgumentsBytes + 1, ' ');
  Answers& refused = route(message("desktop_notify", padding));
  EXPECT_EQ(refused.rejected, "invalid args for command `desktop_notify`: the arguments exceed 64 MiB");
  EXPECT_TRUE(notified_.empty());
  // An operation that takes no arguments does not look at them at all.
  EXPECT_EQ(route(message("desktop_version", padding)).resolved, json("1.1.5"));
  const json title_query{{"query", "window.title"}};
  EXPECT_EQ(route(message("window.title", padding)).resolved, title_query);
}

TEST_F(PageCallRouterTest, HugeStringsArriveWhole) {
  const std::string title(32 * 1024 * 1024, 'x');
  Answers& answers = route(message("desktop_notify", json{{"title", title}, {"body", ""}, {"link", ""}}.dump()));
  EXPECT_EQ(answers.count, 1);
  EXPECT_EQ(answers.resolved, json(nullptr));
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_EQ(std::get<0>(notified_[0]).size(), title.size());
}

}  // namespace
}  // namespace quorin
