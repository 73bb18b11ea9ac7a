/*
 * Builds a URL pattern and matches URLs against it. create either turns a constructor string into
 * an init record, which then needs a protocol or a base URL, or takes an init record as given.
 * from_init then processes that record, fills absent components with "*", drops a special scheme's
 * default port and compiles the eight components, each with its own canonicalising callback and
 * pattern options. The protocol is compiled before the pathname, because whether it accepts a
 * special scheme decides how the pathname is compiled. exec and both test overloads match the
 * components one by one, and any mismatch or unparsable URL means no match rather than an error.
 */
#include "core/url_pattern/url_pattern.hpp"

#include <array>

#include "core/url/url_record.hpp"
#include "core/url_pattern/constructor_string_parser.hpp"

namespace quorin::url_pattern {
namespace {

constexpr char kWildcard[] = "*";
// These names are tested against the compiled protocol pattern, not its text, to choose the
// pathname options.
constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp", "file", "http", "https", "ws", "wss"};
constexpr char kErrorNoProtocol[] = "a pattern string needs a protocol or a base URL";
constexpr char kErrorBaseWithInit[] = "a base URL goes with a string input only";

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  // True when the pattern starts with "[", or with "{[" or "\[": "[::1]" qualifies, and a single
  // character never does.
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

bool component_matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : kSpecialSchemes) {
    // One accepted scheme is enough, so "http{s}?" counts as special through "http".
    if (protocol.test(scheme)) return true;
  }
  return false;
}

// Wraps a plain canonicalising function as an EncodingCallback.
EncodingCallback callback(Result<std::string> (*canonicalize)(std::string_view)) {
  return [canonicalize](std::string_view value) { return canonicalize(value); };
}

// The eight component values of a URL to match.
struct MatchInput {
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// Takes the record by value so its strings can be moved out. An absent host, query or fragment
// becomes "", and the port becomes its decimal text ("8080" for 8080) or "" when absent.
MatchInput match_input_of(url::Url url) {
  return MatchInput{std::move(url.scheme),
                    std::move(url.username),
                    std::move(url.password),
                    url.host.value_or(""),
                    url.port ? std::to_string(*url.port) : "",
                    std::move(url.path),
                    url.query.value_or(""),
                    url.fragment.value_or("")};
}

}  // namespace

// Compiles the protocol pattern alone with default options; a pattern that fails to compile is an
// error, not a false.
Result<bool> protocol_pattern_matches_special_scheme(std::string_view protocol_pattern) {
  auto component = Component::compile(protocol_pattern, callback(canonicalize_protocol), default_options());
  if (!component) return component.error();
  return component_matches_special_scheme(*component);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-create
Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input, std::optional<std::string_view> base_url,
                                      UrlPatternOptions options) {
  UrlPatternInit init;
  if (const auto* text = std::get_if<std::string>(&input)) {
    // 2.1. Set init to the result of running parse a constructor string given input.
    auto parsed = parse_constructor_string(*text);
    if (!parsed) return parsed.error();
    init = std::move(*parsed);
    // 2.2. If baseURL is null and init["protocol"] does not exist, then throw a TypeError.
    if (!base_url && !init.protocol) return Error{kErrorNoProtocol};
    // 2.3. If baseURL is not null, set init["baseURL"] to baseURL.
    if (base_url) init.base_url = std::string(*base_url);
  } else {
    // 3.2. If baseURL is not null, then throw a TypeError.
    if (base_url) return Error{kErrorBaseWithInit};
    init = std::get<UrlPatternInit>(input);
  }
  return from_init(init, options);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-create (steps 4 onwards)
Result<UrlPattern> UrlPattern::from_init(const UrlPatternInit& init, UrlPatternOptions options) {
  // 4. Let processedInit be the result of process a URLPatternInit given init and "pattern".
  auto processed = process_init(init, InitType::Pattern);
  // A processing failure is an error here, whereas in exec it means no match.
  if (!processed) return processed.error();
  // 5. Absent components match anything.
  for (auto* component : {&processed->protocol, &processed->username, &processed->password,
                          &processed->hostname, &processed->port, &processed->pathname,
                          &processed->search, &processed->hash}) {
    // Absent components become "*", so only the given ones constrain a match.
    if (!*component) *component = kWildcard;
  }
  // 6. A special scheme's default port is the empty port.
  if (url::is_special_scheme(*processed->protocol)) {
    const auto port = url::default_port(*processed->protocol);
    // Only the exact text is compared here: with protocol "https", the port "443" becomes "", so
    // the port pattern accepts only an empty port value.
    if (port && *processed->port == std::to_string(*port)) processed->port = "";
  }
  UrlPattern pattern;
  const PatternOptions defaults = default_options();
  // 8-12. Protocol, credentials, hostname and port; these ignore ignoreCase.
  auto compile = [](Component& target, const std::string& value, const EncodingCallback& encode,
                    const PatternOptions& opts) -> Result<void> {
    // target is assigned only when compiling succeeds. The caller returns the first failure at
    // once, and the partly built pattern is dropped.
    auto component = Component::compile(value, encode, opts);
    if (!component) return component.error();
    target = std::move(*component);
    return success();
  };
  if (auto r = compile(pattern.protocol_, *processed->protocol, callback(canonicalize_protocol), defaults); !r) return r.error();
  if (auto r = compile(pattern.username_, *processed->username, callback(canonicalize_username), defaults); !r) return r.error();
  if (auto r = compile(pattern.password_, *processed->password, callback(canonicalize_password), defaults); !r) return r.error();
  // A hostname pattern that looks like a bracketed IPv6 address gets the IPv6 canonicaliser; any
  // other goes through canonicalize_hostname.
  const EncodingCallback hostname_callback =
      hostname_pattern_is_ipv6_address(*processed->hostname)
          ? callback(canonicalize_ipv6_hostname)
          : EncodingCallback([](std::string_view value) { return canonicalize_hostname(value); });
  if (auto r = compile(pattern.hostname_, *processed->hostname, hostname_callback, hostname_options()); !r) return r.error();
  const EncodingCallback port_callback = [](std::string_view value) { return canonicalize_port(value); };
  if (auto r = compile(pattern.port_, *processed->port, port_callback, defaults); !r) return r.error();
  // NOTE: step 6 compares the port text before canonicalisation; like the
  // browsers (and the web-platform-tests data, "80 " with "http"), the
  // canonical pattern string is compared as well.
  const auto default_port = url::default_port(*processed->protocol);
  if (default_port && pattern.port_.pattern_string() == std::to_string(*default_port)) {
    // Recompiling with "" replaces the port component so that it accepts only an empty port.
    if (auto r = compile(pattern.port_, "", port_callback, defaults); !r) return r.error();
  }
  // 13-16. Pathname, search and hash honour ignoreCase.
  PatternOptions compile_options = defaults;
  // ignore_case reaches only the pathname, search and hash; the earlier components were compiled
  // with the plain defaults.
  compile_options.ignore_case = options.ignore_case;
  // This reads the protocol component compiled above. If it accepts any special scheme, the
  // pathname gets pathname_options and hierarchical canonicalisation; otherwise it gets the
  // default options and opaque canonicalisation.
  if (component_matches_special_scheme(pattern.protocol_)) {
    PatternOptions path_options = pathname_options();
    path_options.ignore_case = options.ignore_case;
    if (auto r = compile(pattern.pathname_, *processed->pathname, callback(canonicalize_pathname), path_options); !r) return r.error();
  } else {
    if (auto r = compile(pattern.pathname_, *processed->pathname, callback(canonicalize_opaque_pathname), compile_options); !r) return r.error();
  }
  if (auto r = compile(pattern.search_, *processed->search, callback(canonicalize_search), compile_options); !r) return r.error();
  if (auto r = compile(pattern.hash_, *processed->hash, callback(canonicalize_hash), compile_options); !r) return r.error();
  return pattern;
}

// True as soon as one of the eight components reports regexp groups.
bool UrlPattern::has_regexp_groups() const {
  for (const Component* c : {&protocol_, &username_, &password_, &hostname_, &port_, &pathname_, &search_, &hash_}) {
    if (c->has_regexp_groups()) return true;
  }
  return false;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match
Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlPatternInput& input,
                                                         std::optional<std::string_view> base_url) const {
  UrlPatternResult result;
  // inputs holds the input first and then, for a string input given with a base URL, the base URL
  // string.
  result.inputs.push_back(input);
  MatchInput values;
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    // 3.1. If baseURLString was given, throw a TypeError.
    if (base_url) return Error{kErrorBaseWithInit};
    // 3.2. Process the init as a URL; a failure is no match.
    auto processed = process_init(*init, InitType::Url);
    // A processing failure is no match, whereas a base URL given with an init is an error.
    if (!processed) return std::optional<UrlPatternResult>();
    values = MatchInput{*processed->protocol, *processed->username, *processed->password,
                        *processed->hostname, *processed->port,     *processed->pathname,
                        *processed->search,   *processed->hash};
  } else {
    // 4. Parse the URL, against the base URL when given; failure is no match.
    std::optional<url::Url> base;
    if (base_url) {
      auto parsed_base = url::parse(*base_url);
      // An unparsable base URL is also no match, and the input itself is then never parsed.
      if (!parsed_base) return std::optional<UrlPatternResult>();
      base = std::move(*parsed_base);
      result.inputs.emplace_back(std::string(*base_url));
    }
    auto parsed = url::parse(std::get<std::string>(input), base ? &*base : nullptr);
    if (!parsed) return std::optional<UrlPatternResult>();
    values = match_input_of(std::move(*parsed));
  }
  // 5-13. Every component must match.
  const std::pair<const Component*, std::pair<const std::string*, ComponentResult*>> checks[] = {
      {&protocol_, {&values.protocol, &result.protocol}}, {&username_, {&values.username, &result.username}},
      {&password_, {&values.password, &result.password}}, {&hostname_, {&values.hostname, &result.hostname}},
      {&port_, {&values.port, &result.port}},             {&pathname_, {&values.pathname, &result.pathname}},
      {&search_, {&values.search, &result.search}},       {&hash_, {&values.hash, &result.hash}},
  };
  for (const auto& [component, target] : checks) {
    auto match = component->exec(*target.first);
    // The first component that fails makes the whole match fail, and any results filled before it
    // are dropped with result.
    if (!match) return std::optional<UrlPatternResult>();
    *target.second = std::move(*match);
  }
  return std::optional<UrlPatternResult>(std::move(result));
}

Result<bool> UrlPattern::test(const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  auto result = exec(input, base_url);
  // Errors from exec pass through; otherwise the result is true exactly when exec produced a
  // match.
  if (!result) return result.error();
  return result->has_value();
}

bool UrlPattern::test(const url::Url& url) const {
  // Cheapest and most selective components first.
  if (!protocol_.test(url.scheme)) return false;
  // Matches an already parsed URL without building a result. An absent host, query, fragment or
  // port is tested as the empty string, and a port number as its decimal text.
  if (!hostname_.test(url.host ? std::string_view(*url.host) : std::string_view())) return false;
  if (url.port) {
    if (!port_.test(std::to_string(*url.port))) return false;
  } else if (!port_.test(std::string_view())) {
    return false;
  }
  // && stops at the first component that does not match.
  return username_.test(url.username) && password_.test(url.password) && pathname_.test(url.path) &&
         search_.test(url.query ? std::string_view(*url.query) : std::string_view()) &&
         hash_.test(url.fragment ? std::string_view(*url.fragment) : std::string_view());
}

}  // namespace quorin::url_pattern
