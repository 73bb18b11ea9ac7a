#pragma once
// The shell's own page in place of WebKit's error page when a window's main
// page cannot be loaded: no network, an unknown host, an untrusted
// certificate, or an error status (400 and above) from the host of the
// window's start page. The page is shown under the built-in content address,
// so its title bar works through the page permissions as they are, for
// whatever address failed. While it is shown, the failed page is loaded again
// when the network comes back and every 30 s while the window is on screen.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quorin::platform {

inline constexpr unsigned kLoadFailureRetrySeconds = 30;

// Watches `web_view` of `window` for the life of the page view.
// `start_address` is the address the window was created on; `product_name`
// heads the page.
void attach_load_failure_page(GtkWindow* window, WebKitWebView* web_view, const std::string& start_address,
                              const std::string& product_name);

}  // namespace quorin::platform
