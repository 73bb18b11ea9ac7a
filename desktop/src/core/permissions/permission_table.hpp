#pragma once
// The page-permission table: which page, in which window, may call which
// operation. Built once at start-up, read-only afterwards.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"
#include "core/permissions/page_origin.hpp"
#include "core/permissions/page_verdict.hpp"
#include "core/url_pattern/url_pattern.hpp"

namespace quorin {

// One entry of an operation's grant list.
struct Grant {
  OriginKind origin;                          // BuiltIn: the built-in content; Remote: `pattern`
  std::optional<url_pattern::UrlPattern> pattern;  // compiled remote URL pattern
  std::vector<std::string> window_labels;     // glob patterns for the window label
};

class PermissionTable {
 public:
  // Forms the remote patterns from the platform domain and grants the 39
  // operations; fails when the domain does not give valid patterns.
  static Result<PermissionTable> build(std::string_view platform_domain);

  // The access decision; runs before any argument of the call is read.
  // The table never changes after build(), so concurrent decisions need no
  // lock. With the page's verdict it parses nothing and allocates nothing; a
  // verdict made for another table admits nothing.
  bool allows(std::string_view operation_key, std::string_view window_label, const PageVerdict& page) const;
  // The same for a page whose verdict is not kept: classifies it first.
  bool allows(std::string_view operation_key, std::string_view window_label,
              const PageOrigin& origin) const;

  // The grants of an operation, empty for an operation outside the table.
  std::span<const Grant> grants_of(std::string_view operation_key) const;
  // Every grant of the table; a page verdict numbers them in this order.
  std::span<const Grant> grants() const { return grants_; }
  std::size_t operation_count() const { return allowed_.size(); }

  PermissionTable(PermissionTable&&) = default;
  PermissionTable& operator=(PermissionTable&&) = default;
  PermissionTable(const PermissionTable&) = delete;
  PermissionTable& operator=(const PermissionTable&) = delete;

 private:
  PermissionTable() = default;

  // The three grants every operation shares, compiled once. A moved vector
  // keeps its elements, so the spans below stay valid when the table moves.
  std::vector<Grant> grants_;
  std::map<std::string, std::span<const Grant>, std::less<>> allowed_;
};

// Reads a URL pattern source text with the shell's defaults for what the text
// leaves out: an empty or absent query, fragment or path ("/" too) matches
// anything, a host without port matches the default port only, and user name
// and password may be anything.
Result<url_pattern::UrlPattern> compile_remote_pattern(std::string_view source);

}  // namespace quorin
