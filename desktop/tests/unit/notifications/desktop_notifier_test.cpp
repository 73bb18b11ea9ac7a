// DesktopNotifier against a fake notification server on a private session bus
// (the test runs under dbus-run-session with a bus of its own).

#include "platform/linux/desktop_notifier.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_notification_server.hpp"

namespace quorin::platform {
namespace {

using quorin::test::FakeNotificationServer;
using quorin::test::run_main_loop_until;

// Capability lists the fake server advertises. Only the first includes "body-markup", which makes
// the notifier escape the body.
const std::vector<std::string> kWithMarkup = {"actions", "body", "body-markup"};
const std::vector<std::string> kPlainBody = {"actions", "body"};

// Records window raises and page events in the order they happen.
class RecordingApp : public AppHandle {
 public:
  // Logs each event as "event", its name and its JSON payload, and always reports success.
  bool emit(std::string_view event, const nlohmann::json& payload) override {
    log.push_back("event " + std::string(event) + " " + payload.dump());
    return true;
  }
  void request_exit(int) override {}
  bool stopping() const override { return false; }

  // The returned callback captures this, so the RecordingApp must outlive any notifier it is given
  // to.
  RaiseWindow raiser() {
    return [this](const std::string& token) { log.push_back("raise " + token); };
  }

  std::vector<std::string> log;
};

std::string activated(const std::string& link) {
  // The link is JSON-encoded, as the payload is, so "/a" becomes "\"/a\"" in the expected line.
  return "event " + std::string(kNotificationActivatedEvent) + " " + nlohmann::json(link).dump();
}

class DesktopNotifierTest : public ::testing::Test {
 protected:
  // Shows one notification and returns the id the server gave it.
  std::uint32_t show(FakeNotificationServer& server, const std::string& link) {
    // Precondition: the call succeeds, so the server's last recorded notification is this one.
    const auto result = notifier.notify("标题", "正文", link);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text);
    return server.notifications().back()["id"].get<std::uint32_t>();
  }

  bool wait_for_log_size(std::size_t size) {
    // Keeps running the GLib main loop, which delivers the bus signals, until the log holds at
    // least size entries or the wait times out.
    return run_main_loop_until([&] { return app.log.size() >= size; });
  }

  RecordingApp app;
  // Declared after app, so app is constructed before the notifier and destroyed after it.
  DesktopNotifier notifier{app, app.raiser()};
};

TEST_F(DesktopNotifierTest, ShowsTextsLiterallyUnderTheShellsIdentity) {
  const std::string markup = "<b>&\"";
  struct Case {
    const char* name;
    std::vector<std::string> capabilities;
    std::string title;
    std::string body;
    std::string shown_body;
  };
  const Case cases[] = {
      {"markup server escapes the body", kWithMarkup, markup, markup, "&lt;b&gt;&amp;&quot;"},
      {"plain server gets the body as is", kPlainBody, markup, markup, markup},
      {"empty texts still notify", kWithMarkup, "", "", ""},
      {"chinese text passes unchanged", kWithMarkup, "新通知", "点击查看详情", "点击查看详情"},
  };
  // One server serves every case and only its capabilities change, so each notification must
  // follow the capabilities set for its own case.
  FakeNotificationServer server;
  ASSERT_TRUE(server.running());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_capabilities(c.capabilities);
    const auto result = notifier.notify(c.title, c.body, "/notifications");
    ASSERT_TRUE(result.ok()) << result.error().text;

    const auto shown = server.notifications().back();
    // The summary is never escaped, even when the server accepts body markup.
    EXPECT_EQ(shown["summary"], c.title);
    // With markup, <, >, & and " become entity references; without it, the body is sent byte for
    // byte.
    EXPECT_EQ(shown["body"], c.shown_body);
    // Every notification names the shell in app_name and in the desktop-entry hint, replaces
    // nothing (id 0), has no icon, offers only the default action labelled 打开, and leaves the
    // timeout to the server (-1).
    EXPECT_EQ(shown["app_name"], "com.quorin.desktop");
    EXPECT_EQ(shown["replaces_id"], 0);
    EXPECT_EQ(shown["app_icon"], "");
    EXPECT_EQ(shown["actions"], nlohmann::json({"default", "打开"}));
    EXPECT_EQ(shown["hints"], nlohmann::json({{"desktop-entry", "com.quorin.desktop"}}));
    EXPECT_EQ(shown["expire_timeout"], -1);
  }
}

TEST_F(DesktopNotifierTest, ClickRaisesTheWindowWithItsTokenThenEmitsThatNotificationsLink) {
  FakeNotificationServer server;
  ASSERT_TRUE(server.running());
  const std::uint32_t first = show(server, "/a");
  const std::uint32_t second = show(server, "/equipment/devices?id=2");
  const std::uint32_t third = show(server, "");
  // The three notifications must get distinct ids, so that each click can be traced to one link.
  EXPECT_EQ((std::set{first, second, third}).size(), 3U);

  // The third argument is the activation token, which is handed to the raiser.
  server.invoke_action(second, "default", "token-2");
  ASSERT_TRUE(wait_for_log_size(2));
  // The raise must come before the event, and only the clicked notification's link is emitted.
  EXPECT_EQ(app.log, (std::vector<std::string>{"raise token-2", activated("/equipment/devices?id=2")}));

  // Without an activation token the window is still raised; an empty link is
  // handed over as it is.
  app.log.clear();
  server.invoke_action(third, "default", "");
  ASSERT_TRUE(wait_for_log_size(2));
  EXPECT_EQ(app.log, (std::vector<std::string>{"raise ", activated("")}));
}

// Signals that must change nothing. Each case is followed by a click on another
// notification: the bus keeps one sender's signals in order, so once that
// click has arrived, an unwanted reaction would have arrived before it.
TEST_F(DesktopNotifierTest, IgnoresSignalsForNotificationsThatAreNotOpen) {
  struct Case {
    const char* name;
    std::function<void(FakeNotificationServer&, std::uint32_t target)> provoke;
    // What the provocation itself may cause before the sentinel's click.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"click after close",
       [](FakeNotificationServer& server, std::uint32_t target) {
         // Once the notification is closed, the later click on it must do nothing.
         server.close(target);
         server.invoke_action(target, "default", "late");
       },
       {}},
      {"second click",
       [](FakeNotificationServer& server, std::uint32_t target) {
         server.invoke_action(target, "default", "first");
         // Only the first click reacts; after it the notification is no longer open.
         server.invoke_action(target, "default", "again");
       },
       {"raise first", activated("/target")}},
      {"foreign id",
       [](FakeNotificationServer& server, std::uint32_t target) {
         // An id the server never gave out.
         server.invoke_action(target + 1000, "default", "foreign");
       },
       {}},
      {"other action key",
       [](FakeNotificationServer& server, std::uint32_t target) { server.invoke_action(target, "reply", "other"); },
       {}},
  };
  FakeNotificationServer server;
  ASSERT_TRUE(server.running());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.log.clear();
    // Each case gets a fresh target and sentinel, so its provocation cannot touch an earlier
    // case's notifications.
    const std::uint32_t target = show(server, "/target");
    const std::uint32_t sentinel = show(server, "/sentinel");

    c.provoke(server, target);
    server.invoke_action(sentinel, "default", "");
    auto expected = c.expected;
    // The sentinel's click always adds a raise with an empty token and its own event at the end.
    expected.insert(expected.end(), {"raise ", activated("/sentinel")});
    // Waiting for the full expected count means the wait ends only once the sentinel's reaction
    // has arrived.
    ASSERT_TRUE(wait_for_log_size(expected.size()));
    EXPECT_EQ(app.log, expected);
  }
}

TEST_F(DesktopNotifierTest, FailuresCarryTheBusDescriptionAndLeaveNothingBehind) {
  const std::string prefix(kNotifyErrorPrefix);
  {
    SCOPED_TRACE("no notification server on the bus");
    // No FakeNotificationServer exists yet in this block, so nothing on the bus answers the call.
    const auto result = notifier.notify("t", "b", "/x");
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().text.starts_with(prefix + "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown"))
        << result.error().text;
  }
  {
    SCOPED_TRACE("no bus at all");
    // The third argument is a bus address; this one points at a socket path that does not exist.
    DesktopNotifier unconnected(app, app.raiser(), "unix:path=/nonexistent/quorin-test-bus");
    const auto result = unconnected.notify("t", "b", "/x");
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().text.starts_with(prefix)) << result.error().text;
    // Something must follow the prefix, whatever the connection error says.
    EXPECT_GT(result.error().text.size(), prefix.size());
  }
  {
    SCOPED_TRACE("server refuses, then accepts");
    FakeNotificationServer server;
    ASSERT_TRUE(server.running());
    server.set_notify_error("too many notifications");
    const auto refused = notifier.notify("t", "b", "/refused");
    ASSERT_FALSE(refused.ok());
    // The server's error name and message follow the prefix unchanged.
    EXPECT_EQ(refused.error().text, prefix + "GDBus.Error:org.freedesktop.DBus.Error.Failed: too many notifications");

    // The failure is not remembered: the next call shows its notification, and
    // only that one answers a click.
    server.set_notify_error("");
    const std::uint32_t accepted = show(server, "/accepted");
    // The refused call left no record on the server; only the accepted notification is there.
    EXPECT_EQ(server.notifications().size(), 1U);
    server.invoke_action(accepted, "default", "");
    ASSERT_TRUE(wait_for_log_size(2));
    EXPECT_EQ(app.log, (std::vector<std::string>{"raise ", activated("/accepted")}));
  }
}

TEST_F(DesktopNotifierTest, ConnectsOnFirstUseAndKeepsTheConnection) {
  FakeNotificationServer server;
  ASSERT_TRUE(server.running());
  // The snapshot is taken after the server started, so the server's own connection is already
  // counted.
  const auto before = quorin::test::unique_bus_names();
  RecordingApp other_app;
  DesktopNotifier fresh(other_app, other_app.raiser());
  EXPECT_EQ(quorin::test::unique_bus_names(), before) << "constructing must not connect";

  ASSERT_TRUE(fresh.notify("a", "b", "/1").ok());
  const auto after_first = quorin::test::unique_bus_names();
  // Exactly one new unique name appears: the notifier's own connection.
  EXPECT_EQ(after_first.size(), before.size() + 1);
  ASSERT_TRUE(fresh.notify("a", "b", "/2").ok());
  EXPECT_EQ(quorin::test::unique_bus_names(), after_first) << "the second call reuses the connection";
}

}  // namespace
}  // namespace quorin::platform
