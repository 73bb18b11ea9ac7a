#include "core/permissions/page_verdict.hpp"

#include "core/permissions/page_origin.hpp"
#include "core/permissions/permission_table.hpp"
#include "core/url/url.hpp"

namespace quorin {

PageVerdict PageVerdict::classify(const PermissionTable& table, std::string_view url) {
  PageVerdict verdict;
  verdict.table_ = &table;
  verdict.url_ = std::string(url);
  // Built-in content or a remote page; a remote URL is parsed once, here.
  const PageOrigin origin = page_origin_of(url);
  std::optional<url::Url> remote_url;
  if (origin.kind == OriginKind::Remote) {
    if (auto parsed = url::parse(url)) remote_url = std::move(*parsed);
  }
  // The origin condition of every grant: a built-in grant matches only
  // built-in content, a remote grant only a remote page its pattern matches.
  const auto grants = table.grants();
  for (std::size_t index = 0; index < grants.size() && index < kMaxGrants; ++index) {
    const Grant& grant = grants[index];
    const bool matches = grant.origin == OriginKind::BuiltIn
                             ? origin.kind == OriginKind::BuiltIn
                             : remote_url.has_value() && grant.pattern->test(*remote_url);
    if (matches) verdict.matching_grants_ |= std::uint64_t{1} << index;
  }
  return verdict;
}

const PageVerdict& PageVerdictCache::verdict_for(const PermissionTable& table, std::string_view url) {
  if (!verdict_ || !verdict_->made_for(table) || verdict_->url() != url) {
    verdict_ = PageVerdict::classify(table, url);
  }
  return *verdict_;
}

}  // namespace quorin
