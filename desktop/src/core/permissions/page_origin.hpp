#pragma once
// Which page is calling: the shell's built-in content or a remote page with
// its top-level URL.

#include <string_view>

namespace quorin {

enum class OriginKind { BuiltIn, Remote };

struct PageOrigin {
  OriginKind kind;
  std::string_view url;  // the top-level page URL
};

// Built-in content is a page under the built-in content address
// (is_built_in_content_address); every other URL is a remote page.
PageOrigin page_origin_of(std::string_view top_level_url);

}  // namespace quorin
