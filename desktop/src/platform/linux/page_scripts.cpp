#include "platform/linux/page_scripts.hpp"

extern "C" const char quorin_bridge_js[];
extern "C" const char quorin_bridge_js_end[];
extern "C" const char quorin_page_notifications_js[];
extern "C" const char quorin_page_notifications_js_end[];

namespace quorin::platform {

std::string_view bridge_page_script() {
  return {quorin_bridge_js, static_cast<std::size_t>(quorin_bridge_js_end - quorin_bridge_js)};
}

std::string_view page_notifications_script() {
  return {quorin_page_notifications_js,
          static_cast<std::size_t>(quorin_page_notifications_js_end - quorin_page_notifications_js)};
}

}  // namespace quorin::platform
