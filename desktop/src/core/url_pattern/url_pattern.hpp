#pragma once
// URL patterns (WHATWG URL Pattern Standard, section 1 "URL patterns"): a
// pattern for each URL component, compiled once, then tested against URLs.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/result.hpp"
#include "core/url/url.hpp"
#include "core/url_pattern/component.hpp"
#include "core/url_pattern/url_pattern_init.hpp"

namespace quorin::url_pattern {

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternoptions
struct UrlPatternOptions {
  IgnoreCase ignore_case = IgnoreCase::No;
};

// A constructor or match input: a URL (or pattern) string, or an init dictionary.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult
struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  ComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
 public:
  // https://urlpattern.spec.whatwg.org/#urlpattern-create
  // `base_url` is only valid with a string input.
  static Result<UrlPattern> create(const UrlPatternInput& input,
                                   std::optional<std::string_view> base_url = std::nullopt,
                                   UrlPatternOptions options = {});
  // Creation from an init that has already been read (e.g. with defaults applied).
  static Result<UrlPattern> from_init(const UrlPatternInit& init, UrlPatternOptions options = {});

  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-test
  // Fails (the standard's TypeError) for an init input together with a base URL.
  Result<bool> test(const UrlPatternInput& input,
                    std::optional<std::string_view> base_url = std::nullopt) const;
  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-exec
  Result<std::optional<UrlPatternResult>> exec(const UrlPatternInput& input,
                                               std::optional<std::string_view> base_url = std::nullopt) const;
  // Tests an already parsed URL; allocates nothing once the engine has seen
  // a few inputs.
  bool test(const url::Url& url) const;

  const std::string& protocol() const { return protocol_.pattern_string(); }
  const std::string& username() const { return username_.pattern_string(); }
  const std::string& password() const { return password_.pattern_string(); }
  const std::string& hostname() const { return hostname_.pattern_string(); }
  const std::string& port() const { return port_.pattern_string(); }
  const std::string& pathname() const { return pathname_.pattern_string(); }
  const std::string& search() const { return search_.pattern_string(); }
  const std::string& hash() const { return hash_.pattern_string(); }
  bool has_regexp_groups() const;

 private:
  UrlPattern() = default;

  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

// Whether a protocol pattern matches one of the special schemes
// (https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme).
Result<bool> protocol_pattern_matches_special_scheme(std::string_view protocol_pattern);

}  // namespace quorin::url_pattern
