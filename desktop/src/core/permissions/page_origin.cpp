/*
 * Tags a top-level URL as built-in content or remote; the result only views the caller's text,
 * which must outlive it.
 */
#include "core/permissions/page_origin.hpp"

#include "core/built_in_files/built_in_content_address.hpp"

namespace quorin {

PageOrigin page_origin_of(std::string_view top_level_url) {
  const bool built_in = is_built_in_content_address(top_level_url);
  return PageOrigin{built_in ? OriginKind::BuiltIn : OriginKind::Remote, top_level_url};
}

}  // namespace quorin
