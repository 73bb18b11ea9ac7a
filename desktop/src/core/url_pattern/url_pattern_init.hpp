#pragma once
// URLPatternInit and its processing (WHATWG URL Pattern Standard, section 3.4
// "Constructor string parsing" and 4 "Canonicalization").

#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::url_pattern {

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  bool operator==(const UrlPatternInit&) const = default;
};

// Whether an init is processed as a pattern (fixed text kept for the pattern
// parser) or as a URL to match (every component canonicalised).
enum class InitType { Pattern, Url };

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// For InitType::Url every component starts as ""; for Pattern, absent.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

// The canonicalisation callbacks (section 4.1).
Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol = {});
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = {});
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace quorin::url_pattern
