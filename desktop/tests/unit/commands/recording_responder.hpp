#pragma once
// A responder that records how a page call was answered, for tests of the
// code that answers calls; answers may come from a worker thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/commands/dispatch_command.hpp"

namespace quorin::test_support {

struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  std::optional<nlohmann::json> resolved;
  std::optional<std::string> rejected;

  bool wait_for_one() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count > 0; });
  }
};

class RecordingResponder final : public Responder {
 public:
  explicit RecordingResponder(Answer& answer) : answer_(answer) {}
  void resolve(const nlohmann::json& value) override { record([&] { answer_.resolved = value; }); }
  void reject(const std::string& text) override { record([&] { answer_.rejected = text; }); }

 private:
  template <class F>
  void record(F set) {
    std::lock_guard lock(answer_.mutex);
    set();
    ++answer_.count;
    answer_.changed.notify_all();
  }
  Answer& answer_;
};

}  // namespace quorin::test_support
