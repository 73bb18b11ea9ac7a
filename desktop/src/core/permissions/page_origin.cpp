#include "core/permissions/page_origin.hpp"

namespace quorin {

PageOrigin page_origin_of(std::string_view top_level_url) {
  // Only the exact address or a path below it: "quorin://localhost.evil/" and
  // "quorin://localhostx" are somebody else's.
  const bool built_in = top_level_url == kBuiltInContentAddress ||
                        (top_level_url.starts_with(kBuiltInContentAddress) &&
                         top_level_url.substr(kBuiltInContentAddress.size()).starts_with('/'));
  return PageOrigin{built_in ? OriginKind::BuiltIn : OriginKind::Remote, top_level_url};
}

}  // namespace quorin
