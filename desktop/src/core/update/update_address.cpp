#include "core/update/update_address.hpp"

#include "core/update/update_texts.hpp"

namespace quorin::update {

bool is_platform_host(std::string_view host, std::string_view platform_domain) {
  if (host == platform_domain) return true;
  // A name below the domain: longer, and the domain follows a dot. A bare
  // suffix such as "evilquorin.cn" must not pass.
  if (host.size() <= platform_domain.size()) return false;
  const std::size_t dot = host.size() - platform_domain.size() - 1;
  return host[dot] == '.' && host.substr(dot + 1) == platform_domain;
}

Result<url::Url> check_update_address(std::string_view address, std::string_view platform_domain) {
  const Error invalid{std::string(kAddressInvalid)};
  // The WHATWG URL parser lower-cases scheme and host and gives IDNs their
  // ASCII form, so capitals and international names are judged as sent.
  auto parsed = url::parse(address);
  if (!parsed) return invalid;
  // Only https: the installer must not be exchanged on the way.
  if (parsed->scheme != kUpdateScheme) return invalid;
  // The host alone decides; port, credentials, path, query and fragment do not.
  if (!parsed->host || !is_platform_host(*parsed->host, platform_domain)) return invalid;
  return std::move(parsed).value();
}

Result<void> check_digest_length(std::string_view sha256) {
  if (sha256.size() != kDigestHexLength) return Error{std::string(kDigestLengthInvalid)};
  return success();
}

}  // namespace quorin::update
