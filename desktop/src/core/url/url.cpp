/*
 * Converts between the public Url, which keeps its path as one serialised string, and the
 * UrlRecord that the parser and serializer work on. parse and href both go through to_record, and
 * from_record turns the parser's result back into a Url.
 */
#include "core/url/url.hpp"

#include "core/url/url_record.hpp"

namespace quorin::url {
namespace {

Url from_record(UrlRecord record) {
  Url url;
  url.path = serialize_path(record);
  url.scheme = std::move(record.scheme);
  url.username = std::move(record.username);
  url.password = std::move(record.password);
  url.host = std::move(record.host);
  url.port = record.port;
  url.query = std::move(record.query);
  url.fragment = std::move(record.fragment);
  return url;
}

// A serialised path splits back into its segments: a hierarchical path is
// empty or starts with "/"; anything else without a host is opaque.
UrlRecord to_record(const Url& url) {
  UrlRecord record;
  record.scheme = url.scheme;
  record.username = url.username;
  record.password = url.password;
  record.host = url.host;
  record.port = url.port;
  record.query = url.query;
  record.fragment = url.fragment;
  if (url.has_opaque_path()) {
    record.opaque_path = url.path;
    return record;
  }
  // Segments start after the leading '/': "/a/" gives "a" and "", "/" gives one empty segment, and
  // an empty path gives none.
  std::size_t start = 1;
  while (start <= url.path.size() && !url.path.empty()) {
    const std::size_t slash = url.path.find('/', start);
    if (slash == std::string::npos) {
      record.path.push_back(url.path.substr(start));
      break;
    }
    record.path.push_back(url.path.substr(start, slash - start));
    start = slash + 1;
  }
  return record;
}

}  // namespace

bool Url::has_opaque_path() const { return !host && !path.starts_with('/'); }

std::string Url::href() const { return serialize_url(to_record(*this)); }

Result<Url> parse(std::string_view input, const Url* base) {
  std::optional<UrlRecord> base_record;
  // The copied record stays in base_record until basic_url_parse returns, so the pointer passed to
  // it stays valid for the whole call.
  if (base) base_record = to_record(*base);
  auto record = basic_url_parse(input, base_record ? &*base_record : nullptr);
  if (!record) return record.error();
  return from_record(std::move(*record));
}

}  // namespace quorin::url
