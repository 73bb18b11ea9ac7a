#include "core/permissions/permission_table.hpp"

#include "core/config/platform_domain.hpp"
#include "core/permissions/operations.hpp"
#include "core/url/host.hpp"
#include "core/url/url.hpp"
#include "core/url_pattern/constructor_string_parser.hpp"

namespace quorin {
namespace {

constexpr std::string_view kMainWindowLabel = "main";
constexpr std::string_view kRemoteScheme = "https://";
constexpr std::string_view kAnySubdomain = "*.";
constexpr std::string_view kAnyPath = "/*";
constexpr char kWildcard[] = "*";
constexpr char kNoPathText[] = "/";
constexpr char kErrorDomain[] = "the platform domain gives no valid page-permission pattern";

// Glob match of a window label: "*" any text, "?" any one character.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool window_matches(const Grant& grant, std::string_view window_label) {
  for (const auto& pattern : grant.window_labels) {
    if (glob_matches(pattern, window_label)) return true;
  }
  return false;
}

Result<Grant> remote_grant(const std::string& source) {
  auto pattern = compile_remote_pattern(source);
  if (!pattern) return pattern.error();
  return Grant{OriginKind::Remote, std::move(*pattern), {std::string(kMainWindowLabel)}};
}

}  // namespace

Result<url_pattern::UrlPattern> compile_remote_pattern(std::string_view source) {
  auto init = url_pattern::parse_constructor_string(source);
  if (!init) return init.error();
  if (!init->search || init->search->empty()) init->search = kWildcard;
  if (!init->hash || init->hash->empty()) init->hash = kWildcard;
  if (!init->pathname || init->pathname->empty() || *init->pathname == kNoPathText) {
    init->pathname = kWildcard;
  }
  if (init->hostname && !init->port) init->port = "";
  // A pattern without protocol has nothing to stand on (no base URL here).
  if (!init->protocol) return Error{kErrorDomain};
  return url_pattern::UrlPattern::from_init(*init);
}

Result<PermissionTable> PermissionTable::build(std::string_view platform_domain) {
  auto canonical_domain = canonical_platform_domain(platform_domain);
  if (!canonical_domain) return Error{kErrorDomain};
  PermissionTable table;
  // The platform's own pages: its main host and every subdomain, https only.
  const std::string& domain = *canonical_domain;
  auto main_host = remote_grant(std::string(kRemoteScheme) + domain + std::string(kAnyPath));
  if (!main_host) return Error{kErrorDomain};
  auto subdomains = remote_grant(std::string(kRemoteScheme) + std::string(kAnySubdomain) + domain +
                                 std::string(kAnyPath));
  if (!subdomains) return Error{kErrorDomain};
  // Every operation shares the same three grants: the built-in pages in the
  // main window, then the two kinds of platform pages.
  table.grants_.push_back(Grant{OriginKind::BuiltIn, std::nullopt, {std::string(kMainWindowLabel)}});
  table.grants_.push_back(std::move(*main_host));
  table.grants_.push_back(std::move(*subdomains));
  static_assert(PageVerdict::kMaxGrants >= 3);
  // The operations the grants open: the program's own commands, then the
  // event facility and the window operations the title bar needs.
  const std::span<const Grant> grants(table.grants_);
  auto insert_all = [&](const auto& keys) {
    for (std::string_view key : keys) table.allowed_.emplace(std::string(key), grants);
  };
  insert_all(operations::kDesktopUpdatePermissionCommands);
  insert_all(operations::kEventOperations);
  insert_all(operations::kWindowStateOperations);
  insert_all(operations::kWindowActions);
  return table;
}

std::span<const Grant> PermissionTable::grants_of(std::string_view operation_key) const {
  const auto found = allowed_.find(operation_key);
  if (found == allowed_.end()) return {};
  return found->second;
}

bool PermissionTable::allows(std::string_view operation_key, std::string_view window_label,
                             const PageVerdict& page) const {
  if (!page.made_for(*this)) return false;
  // Allowed when one of the grants that name the operation matches both the
  // page's origin and the window; an operation that no grant names is refused.
  for (const Grant& grant : grants_of(operation_key)) {
    const auto grant_index = static_cast<std::size_t>(&grant - grants_.data());
    if (page.origin_matches(grant_index) && window_matches(grant, window_label)) return true;
  }
  return false;
}

bool PermissionTable::allows(std::string_view operation_key, std::string_view window_label,
                             const PageOrigin& origin) const {
  return allows(operation_key, window_label, PageVerdict::classify(*this, origin.url));
}

}  // namespace quorin
