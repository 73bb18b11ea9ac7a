#pragma once
// The URL record of the WHATWG URL Standard (section 4.1 "URL representation")
// and the basic URL parser with its state override (section 4.4). Most code
// uses the simpler quorin::url::Url of url.hpp; URL Pattern canonicalisation
// needs the record and the state overrides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace quorin::url {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host; "" is the empty host
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;    // path segments of a hierarchical URL
  std::optional<std::string> opaque_path;  // set when the URL has an opaque path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool has_opaque_path() const { return opaque_path.has_value(); }
  bool is_special() const;
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

// The states of the basic URL parser that callers may use as state override.
enum class ParserState {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// The basic URL parser. Without a state override it parses `input` (against
// `base` when given) into a new record. With a state override it modifies
// `url` in place, as the URL setters do, and fails when the standard's steps
// return failure.
Result<UrlRecord> basic_url_parse(std::string_view input, const UrlRecord* base);
Result<void> basic_url_parse_with_override(std::string_view input, UrlRecord& url,
                                           ParserState state_override);

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme; none for "file" and other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The URL path serializer (section 4.5).
std::string serialize_path(const UrlRecord& url);
// The URL serializer (section 4.5), with the fragment.
std::string serialize_url(const UrlRecord& url);

}  // namespace quorin::url
