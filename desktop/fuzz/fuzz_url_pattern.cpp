// URL Pattern compile and match on any bytes: the text up to the first NUL
// is the pattern (a constructor string, or a pathname when the first byte is
// odd), the rest the address or pathname to match.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/url_pattern/url_pattern.hpp"

using quorin::url_pattern::UrlPattern;
using quorin::url_pattern::UrlPatternInit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool as_pathname = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = text.find('\0');
  const std::string pattern_text(text.substr(0, split));
  const std::string input(split == std::string_view::npos ? std::string_view() : text.substr(split + 1));
  if (as_pathname) {
    UrlPatternInit pattern_init, input_init;
    pattern_init.pathname = pattern_text;
    input_init.pathname = input;
    if (auto pattern = UrlPattern::create(pattern_init)) {
      (void)pattern->test(input_init);
      (void)pattern->exec(input_init);
    }
  } else if (auto pattern = UrlPattern::create(pattern_text, "https://t1.quorin.test/")) {
    (void)pattern->test(input);
    (void)pattern->exec(input);
  }
  return 0;
}
