#pragma once
// Parsing a URL pattern constructor string such as "https://*.example.com/*"
// into its components (WHATWG URL Pattern Standard, section 3.3
// "Constructor string parsing").

#include <string_view>

#include "core/common/result.hpp"
#include "core/url_pattern/url_pattern_init.hpp"

namespace quorin::url_pattern {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace quorin::url_pattern
