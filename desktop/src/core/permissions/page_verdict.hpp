#pragma once
// What the page permissions say about one page address, worked out once per
// address: built-in content or remote, and for every grant of the table
// whether its origin condition holds. A call is then decided by looking its
// operation up and testing a bit, with no URL parsed and nothing allocated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin {

class PermissionTable;

class PageVerdict {
 public:
  // Classifies the page address `url` against every grant of `table`.
  static PageVerdict classify(const PermissionTable& table, std::string_view url);

  const std::string& url() const { return url_; }
  // Whether this verdict was worked out for `table`.
  bool made_for(const PermissionTable& table) const { return table_ == &table; }
  // Whether the origin condition of the table's grant number `grant_index` holds.
  bool origin_matches(std::size_t grant_index) const {
    return grant_index < kMaxGrants && ((matching_grants_ >> grant_index) & 1U) != 0;
  }

  static constexpr std::size_t kMaxGrants = 64;

 private:
  PageVerdict() = default;

  const PermissionTable* table_ = nullptr;
  std::string url_;
  std::uint64_t matching_grants_ = 0;
};

// The verdict on the page that one window shows. It is worked out again only
// when the page view reports another address than the one it was made for,
// so a call is never judged by the page before a navigation.
class PageVerdictCache {
 public:
  const PageVerdict& verdict_for(const PermissionTable& table, std::string_view url);

 private:
  std::optional<PageVerdict> verdict_;
};

}  // namespace quorin
