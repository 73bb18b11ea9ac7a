/*
 * Hands out the page scripts built into the program, each held as a pair of start and end symbols
 * and turned into a view over its bytes without copying; the bytes are static, so the views stay
 * valid for the whole run.
 */
#include "platform/linux/page_scripts.hpp"

extern "C" const char quorin_bridge_privileged_js[];
extern "C" const char quorin_bridge_privileged_js_end[];
extern "C" const char quorin_bridge_facade_js[];
extern "C" const char quorin_bridge_facade_js_end[];
extern "C" const char quorin_page_notifications_js[];
extern "C" const char quorin_page_notifications_js_end[];

namespace quorin::platform {
namespace {

// The length is the distance from the start symbol to the end symbol, so both must belong to the
// same embedded script, with the end placed after the start.
std::string_view embedded(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::string_view bridge_privileged_script() {
  return embedded(quorin_bridge_privileged_js, quorin_bridge_privileged_js_end);
}

std::string_view bridge_facade_script() { return embedded(quorin_bridge_facade_js, quorin_bridge_facade_js_end); }

std::string_view page_notifications_script() {
  return embedded(quorin_page_notifications_js, quorin_page_notifications_js_end);
}

}  // namespace quorin::platform
