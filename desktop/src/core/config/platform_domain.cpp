#include "core/config/platform_domain.hpp"

#include "core/url/host.hpp"

namespace quorin {
namespace {

constexpr char kNotADnsName[] = "the platform domain is not a plain DNS name";

bool is_ldh(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_plain_dns_name(std::string_view host) {
  bool last_label_numeric = true;
  std::size_t label_length = 0;
  for (char c : host) {
    if (c == '.') {
      if (label_length == 0) return false;
      label_length = 0;
      last_label_numeric = true;
      continue;
    }
    if (!is_ldh(c)) return false;
    last_label_numeric = last_label_numeric && is_digit(c);
    ++label_length;
  }
  return label_length != 0 && !last_label_numeric;
}

}  // namespace

Result<std::string> canonical_platform_domain(std::string_view domain) {
  // The host parser of the URL Standard: the same lower-casing and IDNA as
  // every page address and update address gets.
  auto host = url::parse_host(domain, url::HostKind::Special);
  if (!host || !is_plain_dns_name(*host)) return Error{kNotADnsName};
  return std::move(host).value();
}

}  // namespace quorin
