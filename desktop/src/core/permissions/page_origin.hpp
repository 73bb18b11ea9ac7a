#pragma once
// Which page is calling: the shell's built-in content or a remote page with
// its top-level URL.

#include <string_view>

namespace quorin {

// The address under which the page view serves the built-in web files.
inline constexpr std::string_view kBuiltInContentAddress = "quorin://localhost";

enum class OriginKind { BuiltIn, Remote };

struct PageOrigin {
  OriginKind kind;
  std::string_view url;  // the top-level page URL
};

// Built-in content is the built-in address itself or anything below
// "quorin://localhost/"; every other URL is a remote page.
PageOrigin page_origin_of(std::string_view top_level_url);

}  // namespace quorin
