#pragma once
// The regular expressions of URL patterns are ECMAScript expressions (the
// standard compiles them with the "v" flag). The shell matches them with a
// linear-time engine whose syntax differs in a few places; this rewrites an
// ECMAScript expression into that syntax with the ECMAScript meaning, or
// refuses what such an engine cannot express in linear time (lookaround and
// backreferences) and what the "v" flag makes a syntax error.

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::url_pattern {

// The expression `ecmascript` written for the linear-time engine (RE2 syntax).
Result<std::string> linear_time_regexp(std::string_view ecmascript);

}  // namespace quorin::url_pattern
