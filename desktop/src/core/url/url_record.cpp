// The URL record's scheme facts and its serializers (WHATWG URL Standard,
// sections 4.1 "URL representation" and 4.5 "URL serializing").

#include "core/url/url_record.hpp"

namespace quorin::url {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};
constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

}  // namespace

bool UrlRecord::is_special() const { return is_special_scheme(scheme); }

bool is_special_scheme(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.name == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.name == scheme) return special.port;
  }
  return std::nullopt;
}

std::string serialize_path(const UrlRecord& url) {
  // 1. If url has an opaque path, then return url's path.
  if (url.opaque_path) return *url.opaque_path;
  // 2-3. Otherwise "/" followed by each segment.
  std::string out;
  for (const auto& segment : url.path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string serialize_url(const UrlRecord& url) {
  // 1. Let output be url's scheme and U+003A (:) concatenated.
  std::string out = url.scheme + ":";
  // 2. If url's host is non-null: the authority.
  if (url.host) {
    out += "//";
    if (url.includes_credentials()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  // 3. A host-less path that starts with an empty segment gets "/." in front.
  if (!url.host && !url.opaque_path && url.path.size() > 1 && url.path[0].empty()) out += "/.";
  // 4. Append the result of URL path serializing url to output.
  out += serialize_path(url);
  // 5-6. The query and the fragment.
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace quorin::url
