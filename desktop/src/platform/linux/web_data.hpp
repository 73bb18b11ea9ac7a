#pragma once
// Where the page views keep what a browser keeps between runs: cookies (an
// SQLite store), local storage, IndexedDB and the HTTP cache, in the user's
// data and cache directories under the application identifier, each 0700.

#include <webkit2/webkit2.h>

#include <string>

namespace quorin::platform {

inline constexpr char kCookieStoreFile[] = "cookies.sqlite";

// The web context every page view of the shell uses. Made once, only after
// this process holds the single-instance lock, so that a second instance
// never opens the stores. A store that cannot be used (a directory that
// cannot be made private or written, a cookie store that is not a sound
// SQLite database) does not stop the shell: the context then keeps its data
// in memory for this run, and one line on standard error says why.
WebKitWebContext* create_web_context(const std::string& identifier);

}  // namespace quorin::platform
