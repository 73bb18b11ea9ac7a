#pragma once
// The platform domain in the one form every part of the shell compares with:
// the host the URL parser makes of it (lower-case ASCII, IDNA applied).

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin {

// Canonicalises `domain` as the URL parser reads a host, and accepts the
// result only when it is a plain DNS name: dot-separated labels of letters,
// digits and "-", none empty, and a last label that is not a number (an
// address). Anything else would form other page-permission patterns and
// update hosts than the ones meant.
Result<std::string> canonical_platform_domain(std::string_view domain);

}  // namespace quorin
