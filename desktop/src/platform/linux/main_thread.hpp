#pragma once
// The one way work reaches the event loop's thread (GTK, WebKit and GDBus
// calls), and the program's stop state that every thread can read.
//
// A post always queues, also when made on the event loop's thread itself:
// running it inline there would re-enter whatever called it, and running it on
// a worker (which g_main_context_invoke does once the loop has stopped) would
// touch GTK off its thread. Once the loop has ended, posts are dropped: the
// objects they would touch are being destroyed.

#include <functional>
#include <memory>

namespace quorin::platform {

class MainThread {
 public:
  // Made on the event loop's thread; copies share one queue and one state.
  MainThread();

  // Queues `work` on the default main context, in the order of the calls.
  // Callable from any thread. Dropped without running once close() has run.
  void post(std::function<void()> work) const;

  // Marks the program as ending. Returns true for the first call only, so
  // that one exit request wins.
  bool begin_stopping() const;
  // True from the first begin_stopping() on; workers stop their long work and
  // hand no more results over.
  bool stopping() const;

  // The event loop has ended: work still queued and every later post is
  // dropped. Called on the event loop's thread.
  void close() const;
  bool closed() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quorin::platform
