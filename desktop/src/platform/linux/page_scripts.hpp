#pragma once
// The page scripts compiled into the program.

#include <string_view>

namespace quorin::platform {

// The bridge's privileged half; carries the call-key, channel and drag-region
// placeholders.
std::string_view bridge_privileged_script();
// The bridge's facade `shellBridge`; carries the channel, drag-region and
// page-services placeholders.
std::string_view bridge_facade_script();
// The page-notification service's part of `shellBridge`, for the facade's
// page-services placeholder.
std::string_view page_notifications_script();

}  // namespace quorin::platform
