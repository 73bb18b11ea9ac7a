#pragma once
// The shell's asynchronous runtime: a small pool of worker threads on which the
// update download and the built-in content requests run.

#include <functional>
#include <memory>

namespace quorin {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(unsigned worker_threads);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Runs `task` on a worker; nothing waits for it.
  void spawn(std::function<void()> task);

  // Stops accepting work and waits for the running tasks (used by tests; the
  // shell ends its process without waiting for a download in flight).
  void join();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorin
