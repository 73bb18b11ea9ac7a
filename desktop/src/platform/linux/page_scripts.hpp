#pragma once
// The page scripts compiled into the program.

#include <string_view>

namespace quorin::platform {

// Defines `shellBridge`; carries the call-key placeholder.
std::string_view bridge_page_script();
// Adds the page-notification service's functions to `shellBridge`.
std::string_view page_notifications_script();

}  // namespace quorin::platform
