#pragma once
// An application handle that records what the update asks of the shell.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/commands/app_handle.hpp"

namespace quorin::update::testing {

struct RecordedEvent {
  std::string name;
  std::string payload;  // compact JSON, as the page receives it
};

class FakeApp final : public AppHandle {
 public:
  bool emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload.dump()});
    return true;
  }
  void request_exit(int exit_code) override {
    std::lock_guard lock(mutex_);
    exit_codes_.push_back(exit_code);
  }
  bool stopping() const override { return stopping_.load(); }
  // As when the user chooses quit while the task runs.
  void begin_stopping() { stopping_.store(true); }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<int> exit_codes() const {
    std::lock_guard lock(mutex_);
    return exit_codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::vector<int> exit_codes_;
  std::atomic<bool> stopping_{false};
};

enum class LastEvent { Installing, None };

inline std::string progress_payload(std::uint64_t downloaded, std::uint64_t total) {
  return "{\"downloaded\":" + std::to_string(downloaded) + ",\"total\":" + std::to_string(total) + "}";
}

inline std::string installing_payload(std::uint64_t downloaded, std::uint64_t total) {
  return "{\"downloaded\":" + std::to_string(downloaded) + ",\"status\":\"installing\",\"total\":" +
         std::to_string(total) + "}";
}

// One progress event per chunk, each larger than the one before and all with
// `total`, ending at `size`; then the "installing" event when expected.
inline void expect_progress_events(const std::vector<RecordedEvent>& events, std::uint64_t size,
                                   std::uint64_t total, LastEvent last) {
  std::size_t progress_count = events.size();
  if (last == LastEvent::Installing) {
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "desktop-update-progress");
    EXPECT_EQ(events.back().payload, installing_payload(size, total != 0 ? total : size));
    --progress_count;
  }
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < progress_count; ++i) {
    SCOPED_TRACE("event " + std::to_string(i) + ": " + events[i].payload);
    EXPECT_EQ(events[i].name, "desktop-update-progress");
    const auto downloaded = nlohmann::json::parse(events[i].payload).at("downloaded").get<std::uint64_t>();
    EXPECT_GT(downloaded, previous);
    EXPECT_EQ(events[i].payload, progress_payload(downloaded, total));
    previous = downloaded;
  }
  EXPECT_EQ(previous, size);
}

}  // namespace quorin::update::testing
