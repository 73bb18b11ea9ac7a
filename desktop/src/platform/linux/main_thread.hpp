#pragma once
// Work that must run on the event loop's thread (GTK and WebKit calls).

#include <functional>

namespace quorin::platform {

// Runs `work` on the thread of the default main context: at once when called
// there, otherwise posted to it, in the order of the calls.
void run_on_main_thread(std::function<void()> work);

}  // namespace quorin::platform
