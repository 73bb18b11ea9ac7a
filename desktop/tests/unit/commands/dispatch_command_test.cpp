/*
 * Tests dispatch_command on a CommandCall made of a name, JSON arguments, the string "main" and a
 * responder, together with a CommandServices of version, notify and install_update callbacks and a
 * runtime. desktop_version, desktop_notify and install_desktop_update are handled and answered
 * through the responder. Any other name returns false and leaves the responder untouched. The
 * fixture's callbacks record what they receive, so the tests can show that bad arguments never
 * reach them.
 */
#include "core/commands/dispatch_command.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "core/commands/page_texts.hpp"
#include "core/runtime/async_runtime.hpp"
#include "recording_responder.hpp"

namespace quorin {
namespace {

using nlohmann::json;

using test_support::Answer;
using test_support::RecordingResponder;

struct Notified {
  std::string title, body, link;
};

class DispatchCommandTest : public testing::Test {
 protected:
  // Wraps a RecordingResponder bound to answer into the call and returns whether dispatch_command
  // took the call.
  bool dispatch(const std::string& name, json args, Answer& answer) {
    CommandCall call{name, std::move(args), "main", std::make_unique<RecordingResponder>(answer)};
    return dispatch_command(call, services_);
  }

  // The runtime handed to services_. A test joins it before reading what a task recorded.
  AsyncRuntime runtime_{2};
  std::vector<Notified> notified_;
  // Empty means notify succeeds; a test sets an Error here to make notify fail with that text.
  std::optional<Result<void>> notify_outcome_;
  std::vector<std::pair<std::string, std::string>> updates_;
  CommandServices services_{
      .version = "1.1.5",
      .notify =
          [this](const std::string& title, const std::string& body, const std::string& link) {
            notified_.push_back({title, body, link});
            return notify_outcome_.value_or(success());
          },
      .install_update =
          [this](const std::string& url, const std::string& sha256) -> Result<void> {
            updates_.emplace_back(url, sha256);
            // install_update always fails with a download error naming the URL, so the test can
            // see the rejection pass through unchanged.
            return Error{"下载失败：error sending request for url (" + url + ")"};
          },
      .runtime = &runtime_,
  };
};

TEST_F(DispatchCommandTest, DesktopVersionAnswersWhateverItIsSent) {
  // desktop_version ignores its arguments, even null or an array. The count is checked without
  // waiting, so the answer must arrive before dispatch returns.
  for (const json& args : {json::object(), json{{"x", 1}}, json::array({1, 2}), json(nullptr)}) {
    SCOPED_TRACE(args.dump());
    Answer answer;
    ASSERT_TRUE(dispatch("desktop_version", args, answer));
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.resolved, json("1.1.5"));
  }
}

TEST_F(DispatchCommandTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* name;
    json args;
    std::string text;
  };
  // Only one key is reported, and with no keys at all it is title. A key of the wrong type reports
  // the JSON library's own type-error text.
  const Case cases[] = {
      {"desktop_notify", {{"title", "t"}, {"body", "b"}},
       "invalid args `link` for command `desktop_notify`: command desktop_notify missing required key link"},
      {"desktop_notify", json::object(),
       "invalid args `title` for command `desktop_notify`: command desktop_notify missing required key title"},
      {"desktop_notify", {{"title", 1}, {"body", "b"}, {"link", "/"}},
       "invalid args `title` for command `desktop_notify`: "
       "[json.exception.type_error.302] type must be string, but is number"},
      {"desktop_notify", {{"title", "t"}, {"body", nullptr}, {"link", "/"}},
       "invalid args `body` for command `desktop_notify`: "
       "[json.exception.type_error.302] type must be string, but is null"},
      {"install_desktop_update", {{"url", "https://quorin.test/x.exe"}},
       "invalid args `sha256` for command `install_desktop_update`: "
       "command install_desktop_update missing required key sha256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer;
    ASSERT_TRUE(dispatch(c.name, c.args, answer));
    ASSERT_TRUE(answer.wait_for_one());
    EXPECT_EQ(answer.rejected, c.text);
  }
  // No case reached a callback, so argument checks come before notify or install_update is called.
  EXPECT_TRUE(notified_.empty());
  EXPECT_TRUE(updates_.empty());
}

TEST_F(DispatchCommandTest, DesktopNotifyHandsTheThreeTextsOverAndPassesItsOutcome) {
  Answer shown;
  // Empty strings are accepted and an unknown extra key is ignored. Success resolves with null.
  ASSERT_TRUE(dispatch("desktop_notify", {{"title", ""}, {"body", ""}, {"link", ""}, {"extra", 1}}, shown));
  EXPECT_EQ(shown.resolved, json(nullptr));
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_EQ(notified_[0].title, "");

  // The callback's Error text becomes the rejection text as it stands.
  notify_outcome_ = Error{"Windows API error: no server"};
  Answer failed;
  ASSERT_TRUE(dispatch("desktop_notify", {{"title", "t"}, {"body", "b"}, {"link", "/x"}}, failed));
  EXPECT_EQ(failed.rejected, "Windows API error: no server");
}

TEST_F(DispatchCommandTest, InstallDesktopUpdateRunsAsATaskThatAnswersOnce) {
  Answer answer;
  ASSERT_TRUE(dispatch("install_desktop_update", {{"url", "https://quorin.test/x.exe"}, {"sha256", "ab"}}, answer));
  ASSERT_TRUE(answer.wait_for_one());
  // Joining after the answer ensures the task has finished writing updates_ before it is read
  // here.
  runtime_.join();
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.rejected, "下载失败：error sending request for url (https://quorin.test/x.exe)");
  EXPECT_EQ(updates_, (std::vector<std::pair<std::string, std::string>>{{"https://quorin.test/x.exe", "ab"}}));
}

TEST_F(DispatchCommandTest, OtherNamesAreNotHandledAndKeepTheirResponder) {
  // Names must match exactly: a different case, a missing letter or a trailing space each make a
  // name unknown.
  for (const char* name : {"Desktop_version", "desktop_versio", "desktop_version ", "", "window.show"}) {
    SCOPED_TRACE(name);
    Answer answer;
    CommandCall call{name, json::object(), "main", std::make_unique<RecordingResponder>(answer)};
    EXPECT_FALSE(dispatch_command(call, services_));
    // Returning false leaves the responder in place and unused, so the caller can still reject
    // with command_not_found_text.
    ASSERT_NE(call.responder, nullptr);
    EXPECT_EQ(answer.count, 0);
    call.responder->reject(command_not_found_text(call.name));
    EXPECT_EQ(answer.rejected, "Command " + std::string(name) + " not found");
  }
}

}  // namespace
}  // namespace quorin
