#pragma once
// The page view's side of the built-in content address: the "quorin" URI
// scheme, answered inside the process from the built-in file table.

#include <string>

#include <webkit2/webkit2.h>

#include "core/built_in_files/built_in_files.hpp"
#include "core/runtime/async_runtime.hpp"
#include "platform/linux/main_thread.hpp"

namespace quorin::platform {

// Registers the scheme on `context` (once per context, on the main thread),
// marked secure and CORS-enabled. Each request is answered on a worker of
// `runtime` and finished on the main thread through `main_thread`, which
// drops the answers once the event loop has ended. `window_address` is the
// address the window was created on; its origin goes out as
// "Access-Control-Allow-Origin". `table` and `runtime` must outlive the
// workers, which may still run when `context` has gone.
void register_built_in_scheme(WebKitWebContext* context, const BuiltInFileTable& table, AsyncRuntime& runtime,
                              MainThread main_thread, std::string window_address);

}  // namespace quorin::platform
