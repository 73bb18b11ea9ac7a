/*
 * Turns a URLPatternInit dictionary into processed component strings, either kept as pattern text
 * for the pattern parser or canonicalised as a URL to match. process_init starts the result,
 * parses the optional base URL and fills in the components the init leaves out, then processes
 * each component the init gives, overwriting anything inherited. The protocol is settled before
 * hostname, port and pathname because their canonicalisers depend on it. Each canonicalize_*
 * function runs the URL parser on a dummy record with a state override and reads back one field,
 * turning a parse failure into an Error naming the component.
 */
#include "core/url_pattern/url_pattern_init.hpp"

#include "core/url/host.hpp"
#include "core/url/percent_encoding.hpp"
#include "core/url/url_record.hpp"
#include "core/url_pattern/pattern_parser.hpp"

namespace quorin::url_pattern {
namespace {

constexpr char kDummyUrlSuffix[] = "://dummy.test";
constexpr char kErrorCanonicalize[] = "invalid URL pattern component";
constexpr char kErrorBaseUrl[] = "invalid base URL";

using url::ParserState;
using url::UrlRecord;

// The text is the fixed message plus the component name, e.g. "invalid URL pattern component:
// port".
Error canonicalize_error(std::string_view component) {
  return Error{std::string(kErrorCanonicalize) + ": " + std::string(component)};
}

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  // Url-type base components are copied verbatim. Pattern-type ones go through
  // escape_pattern_string so that base URL text is not read as pattern syntax.
  if (type != InitType::Pattern) return std::string(input);
  return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
  // An empty pathname is never absolute, so resolve_pathname joins it to the base directory.
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  // A URL to match counts only a leading '/'. Pattern text may also start with an escaped slash
  // "\/" or a group "{/", e.g. "{/}x" is absolute only for Pattern.
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

Result<std::string> process_protocol_for_init(std::string_view value, InitType type) {
  // 1. Let strippedValue be the given value with a single trailing U+003A (:) removed, if any.
  if (value.ends_with(':')) value.remove_suffix(1);
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_protocol(value);
}

Result<std::string> process_pathname_for_init(std::string_view value, std::string_view protocol,
                                              InitType type) {
  // The protocol passed in is the result's, possibly inherited from the base, so a pathname given
  // alone still uses the base URL's scheme.
  if (type == InitType::Pattern) return std::string(value);
  // 2. Special schemes and the empty protocol have hierarchical paths.
  if (protocol.empty() || url::is_special_scheme(protocol)) return canonicalize_pathname(value);
  return canonicalize_opaque_pathname(value);
}

Result<std::string> process_with_prefix(std::string_view value, char prefix, InitType type,
                                        Result<std::string> (*canonicalize)(std::string_view)) {
  if (value.starts_with(prefix)) value.remove_prefix(1);
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize(value);
}

Result<std::string> process_plain(std::string_view value, InitType type,
                                  Result<std::string> (*canonicalize)(std::string_view)) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize(value);
}

// Sets `target` from a processing step, passing errors on.
Result<void> assign(std::optional<std::string>& target, Result<std::string> value) {
  // On failure the target keeps its earlier value; process_init returns the error at once.
  if (!value) return value.error();
  target = std::move(*value);
  return success();
}

// 11. Fill the components the init leaves out from the base URL.
void inherit_from_base(const UrlPatternInit& init, const UrlRecord& base, InitType type,
                       UrlPatternInit& result) {
  // These flags come from the init, not the result, so values already inherited from the base
  // never count as given.
  const bool has_protocol = init.protocol.has_value();
  const bool has_hostname = init.hostname.has_value();
  const bool has_port = init.port.has_value();
  const bool has_pathname = init.pathname.has_value();
  const bool has_search = init.search.has_value();
  // 11.2.
  if (!has_protocol) result.protocol = process_base_url_string(base.scheme, type);
  // 11.3-11.4. Credentials are inherited for matching only.
  if (type != InitType::Pattern && !has_protocol && !has_hostname && !has_port &&
      !init.username) {
    // Username and password are never inherited for Pattern type. The password rule also requires
    // that no username is given, so a given username never pairs with the base URL's password.
    result.username = process_base_url_string(base.username, type);
  }
  if (type != InitType::Pattern && !has_protocol && !has_hostname && !has_port &&
      !init.username && !init.password) {
    result.password = process_base_url_string(base.password, type);
  }
  // 11.5-11.9. Each later component only when no earlier one is given.
  if (!has_protocol && !has_hostname) {
    result.hostname = process_base_url_string(base.host.value_or(""), type);
  }
  if (!has_protocol && !has_hostname && !has_port) {
    // The port is written in decimal without escaping; a base URL without a port yields "".
    result.port = base.port ? std::to_string(*base.port) : "";
  }
  if (!has_protocol && !has_hostname && !has_port && !has_pathname) {
    result.pathname = process_base_url_string(url::serialize_path(base), type);
  }
  if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search) {
    result.search = process_base_url_string(base.query.value_or(""), type);
  }
  if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search && !init.hash) {
    result.hash = process_base_url_string(base.fragment.value_or(""), type);
  }
}

// 17.2. A relative pathname is resolved against the base URL's path.
std::string resolve_pathname(const std::string& pathname, const UrlRecord* base, InitType type) {
  // The pathname is returned unchanged with no base URL, with a base that has an opaque path, or
  // when it is already absolute.
  if (!base || base->has_opaque_path() || is_absolute_pathname(pathname, type)) return pathname;
  const std::string base_path = process_base_url_string(url::serialize_path(*base), type);
  const std::size_t slash = base_path.rfind('/');
  // A base path with no '/' leaves nothing to join onto.
  if (slash == std::string::npos) return pathname;
  // Everything after the base path's last slash is dropped: base "/a/b/c" with pathname "d" gives
  // "/a/b/d".
  return base_path.substr(0, slash + 1) + pathname;
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
  // 1-9. Let result be the result of creating a new URLPatternInit; "url" inits start empty.
  UrlPatternInit result;
  // For Url type every component starts as "" and base_url as absent, so a component missing from
  // both init and base still matches as empty.
  if (type == InitType::Url) {
    result = UrlPatternInit{"", "", "", "", "", "", "", "", std::nullopt};
  }
  // 10-11. A base URL supplies what the init leaves out.
  std::optional<UrlRecord> base;
  if (init.base_url) {
    auto parsed = url::basic_url_parse(*init.base_url, nullptr);
    // Any parse failure of the base URL gives the same error, for either type.
    if (!parsed) return Error{kErrorBaseUrl};
    base = std::move(*parsed);
    // Inheriting runs first so that each component the init gives overwrites the inherited value
    // below.
    inherit_from_base(init, *base, type, result);
  }
  // 12-16. Protocol, credentials, hostname and port.
  if (init.protocol) {
    if (auto r = assign(result.protocol, process_protocol_for_init(*init.protocol, type)); !r) return r.error();
  }
  if (init.username) {
    if (auto r = assign(result.username, process_plain(*init.username, type, canonicalize_username)); !r) return r.error();
  }
  if (init.password) {
    if (auto r = assign(result.password, process_plain(*init.password, type, canonicalize_password)); !r) return r.error();
  }
  // Read after the protocol is assigned, so it is the init's protocol or the base's, and "" when
  // neither has one.
  const std::string protocol = result.protocol.value_or("");
  if (init.hostname) {
    Result<std::string> hostname = type == InitType::Pattern
                                       ? Result<std::string>(*init.hostname)
                                       : canonicalize_hostname(*init.hostname, protocol);
    if (auto r = assign(result.hostname, std::move(hostname)); !r) return r.error();
  }
  if (init.port) {
    Result<std::string> port = type == InitType::Pattern ? Result<std::string>(*init.port)
                                                         : canonicalize_port(*init.port, protocol);
    if (auto r = assign(result.port, std::move(port)); !r) return r.error();
  }
  // 17. The pathname, resolved against the base URL.
  if (init.pathname) {
    // Resolution happens before canonicalisation, so the joined path is canonicalised as a whole.
    const std::string pathname = resolve_pathname(*init.pathname, base ? &*base : nullptr, type);
    if (auto r = assign(result.pathname, process_pathname_for_init(pathname, protocol, type)); !r) return r.error();
  }
  // 18-19. Search and hash lose their leading "?" and "#".
  if (init.search) {
    if (auto r = assign(result.search, process_with_prefix(*init.search, '?', type, canonicalize_search)); !r) return r.error();
  }
  if (init.hash) {
    if (auto r = assign(result.hash, process_with_prefix(*init.hash, '#', type, canonicalize_hash)); !r) return r.error();
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
Result<std::string> canonicalize_protocol(std::string_view value) {
  // An empty protocol is returned as is without running the parser.
  if (value.empty()) return std::string();
  auto parsed = url::basic_url_parse(std::string(value) + kDummyUrlSuffix, nullptr);
  if (!parsed) return canonicalize_error("protocol");
  return std::move(parsed->scheme);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
Result<std::string> canonicalize_username(std::string_view value) {
  return url::percent_encode(value, url::EncodeSet::Userinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
Result<std::string> canonicalize_password(std::string_view value) {
  return url::percent_encode(value, url::EncodeSet::Userinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
// NOTE: the standard runs the URL parser's hostname state on a dummy URL,
// which treats a hostname without protocol as opaque. Like the browsers (and
// the web-platform-tests data), a hostname for a special or absent protocol
// goes through domain to ASCII here; every forbidden host code point is
// refused, while "%" (a forbidden domain code point only) is kept.
Result<std::string> canonicalize_hostname(std::string_view value,
                                          std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // A non-empty, non-special protocol takes the parser's hostname state on a dummy record with
  // that scheme, so the host is kept as an opaque host.
  if (protocol && !protocol->empty() && !url::is_special_scheme(*protocol)) {
    UrlRecord dummy;
    dummy.scheme = std::string(*protocol);
    if (!url::basic_url_parse_with_override(value, dummy, ParserState::Hostname)) {
      return canonicalize_error("hostname");
    }
    return dummy.host.value_or("");
  }
  // The basic URL parser drops ASCII tab and newline first.
  std::string host;
  // Only tab, newline and carriage return are dropped, e.g. "a\tb.test" becomes "ab.test".
  for (char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') host.push_back(c);
  }
  if (host.empty()) return host;
  // A bracketed host is an IPv6 address.
  if (host.front() == '[') {
    auto ipv6 = url::parse_host(host, url::HostKind::Special);
    if (!ipv6) return canonicalize_error("hostname");
    return std::move(*ipv6);
  }
  // The check runs before domain_to_ascii, so a forbidden character fails here even where domain
  // to ASCII would accept it.
  for (char c : host) {
    if (url::is_forbidden_host_code_point(c)) return canonicalize_error("hostname");
  }
  auto ascii = url::domain_to_ascii(host);
  if (!ascii) return canonicalize_error("hostname");
  return std::move(*ascii);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    // Only hex digits, brackets and colons are allowed, and letters are lowercased: "[::ABC]"
    // gives "[::abc]".
    if (!url::is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return canonicalize_error("IPv6 hostname");
    }
    result.push_back(url::ascii_lower(c));
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // Without a protocol the dummy record keeps its default scheme.
  if (protocol) dummy.scheme = std::string(*protocol);
  if (!url::basic_url_parse_with_override(value, dummy, ParserState::Port)) {
    return canonicalize_error("port");
  }
  // The URL parser stores no port equal to the scheme's default, so "443" with protocol "https"
  // gives "".
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // 2-4. A relative segment is parsed behind "/-" so that it stays relative.
  const bool leading_slash = value[0] == '/';
  // Relative text is parsed behind "/-". E.g. "foo bar" becomes "/-foo bar", serialises as
  // "/-foo%20bar" and, with the two characters erased, gives "foo%20bar". The '-' keeps a leading
  // ".." from being resolved away.
  const std::string modified = (leading_slash ? "" : "/-") + std::string(value);
  UrlRecord dummy;
  if (!url::basic_url_parse_with_override(modified, dummy, ParserState::PathStart)) {
    return canonicalize_error("pathname");
  }
  std::string result = url::serialize_path(dummy);
  if (!leading_slash) result.erase(0, 2);
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // Setting an empty opaque path makes the parser treat the record as having one, so the
  // OpaquePath state appends the value to it.
  dummy.opaque_path = "";
  if (!url::basic_url_parse_with_override(value, dummy, ParserState::OpaquePath)) {
    return canonicalize_error("pathname");
  }
  return url::serialize_path(dummy);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // The query starts empty because the Query state appends to it; the result carries no leading
  // '?'.
  dummy.query = "";
  if (!url::basic_url_parse_with_override(value, dummy, ParserState::Query)) {
    return canonicalize_error("search");
  }
  return dummy.query.value_or("");
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // The fragment starts empty because the Fragment state appends to it, so the result is the
  // encoded value alone.
  dummy.fragment = "";
  if (!url::basic_url_parse_with_override(value, dummy, ParserState::Fragment)) {
    return canonicalize_error("hash");
  }
  return dummy.fragment.value_or("");
}

}  // namespace quorin::url_pattern
