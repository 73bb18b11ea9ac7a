#include "platform/linux/main_thread.hpp"

#include <glib.h>

#include <atomic>

namespace quorin::platform {

struct MainThread::State {
  std::atomic<bool> stopping{false};
  std::atomic<bool> closed{false};
};

namespace {

struct Posted {
  MainThread queue;
  std::function<void()> work;
};

}  // namespace

MainThread::MainThread() : state_(std::make_shared<State>()) {}

void MainThread::post(std::function<void()> work) const {
  if (state_->closed.load()) return;
  // Checked again when the work comes up: close() may run between this check
  // and the dispatch, and the default context outlives everything here.
  auto* posted = new Posted{*this, std::move(work)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* item = static_cast<Posted*>(data);
        if (!item->queue.closed()) item->work();
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); });
}

bool MainThread::begin_stopping() const { return !state_->stopping.exchange(true); }

bool MainThread::stopping() const { return state_->stopping.load(); }

bool MainThread::closed() const { return state_->closed.load(); }

void MainThread::close() const {
  state_->stopping.store(true);
  state_->closed.store(true);
}

}  // namespace quorin::platform
