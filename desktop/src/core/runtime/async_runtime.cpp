/*
 * Wraps an asio thread pool behind a private implementation; spawned tasks are posted to it, and
 * the destructor calls join(), which blocks until the pool's work is done.
 */
#include "core/runtime/async_runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace quorin {

struct AsyncRuntime::Impl {
  explicit Impl(unsigned threads) : pool(threads) {}
  asio::thread_pool pool;
};

// A request for zero workers still gets one thread, so posted tasks always run.
AsyncRuntime::AsyncRuntime(unsigned worker_threads)
    : impl_(std::make_unique<Impl>(worker_threads == 0 ? 1 : worker_threads)) {}

AsyncRuntime::~AsyncRuntime() { join(); }

void AsyncRuntime::spawn(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

void AsyncRuntime::join() { impl_->pool.join(); }

}  // namespace quorin
