#include "core/built_in_files/built_in_content_address.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorin {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kAuthorityEnd = "/?#\\";
constexpr std::string_view kAddressTail = "/?#";
constexpr char kUserInfoEnd = '@';
constexpr char kPortSeparator = ':';
constexpr char kIpv6End = ']';

struct DefaultPort {
  std::string_view scheme;
  std::string_view port;
};

// https://url.spec.whatwg.org/#special-scheme: a port equal to the scheme's
// default is not part of the URL, and so not part of its origin.
constexpr std::array kDefaultPorts{
    DefaultPort{"http", "80"}, DefaultPort{"https", "443"}, DefaultPort{"ws", "80"},
    DefaultPort{"wss", "443"}, DefaultPort{"ftp", "21"},
};

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool is_default_port(std::string_view scheme, std::string_view port) {
  return std::any_of(kDefaultPorts.begin(), kDefaultPorts.end(),
                     [&](const DefaultPort& entry) { return entry.scheme == scheme && entry.port == port; });
}

}  // namespace

bool is_built_in_content_address(std::string_view address) {
  if (!address.starts_with(kBuiltInContentAddress)) {
    return false;
  }
  const std::string_view rest = address.substr(kBuiltInContentAddress.size());
  return rest.empty() || kAddressTail.find(rest.front()) != std::string_view::npos;
}

std::string window_origin_of(std::string_view address) {
  const std::size_t scheme_end = address.find(kSchemeSeparator);
  if (scheme_end == std::string_view::npos || scheme_end == 0) {
    return {};
  }
  const std::string scheme = to_ascii_lower(address.substr(0, scheme_end));
  std::string_view authority = address.substr(scheme_end + kSchemeSeparator.size());
  authority = authority.substr(0, std::min(authority.find_first_of(kAuthorityEnd), authority.size()));
  if (const std::size_t at = authority.rfind(kUserInfoEnd); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // A ":" after the last "]" separates the port; one inside brackets belongs
  // to an IPv6 address.
  std::string_view host = authority;
  std::string_view port;
  const std::size_t ipv6_end = authority.rfind(kIpv6End);
  const std::size_t colon = authority.rfind(kPortSeparator);
  if (colon != std::string_view::npos && (ipv6_end == std::string_view::npos || colon > ipv6_end)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) {
    return {};
  }
  std::string origin = scheme + std::string(kSchemeSeparator) + to_ascii_lower(host);
  if (!port.empty() && !is_default_port(scheme, port)) {
    origin += kPortSeparator;
    origin += port;
  }
  return origin;
}

}  // namespace quorin
