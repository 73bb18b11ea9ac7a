#include "core/built_in_files/built_in_content_address.hpp"

#include "core/url/url.hpp"

namespace quorin {
namespace {

constexpr std::string_view kAddressTail = "/?#";

}  // namespace

bool is_built_in_content_address(std::string_view address) {
  if (!address.starts_with(kBuiltInContentAddress)) {
    return false;
  }
  const std::string_view rest = address.substr(kBuiltInContentAddress.size());
  return rest.empty() || kAddressTail.find(rest.front()) != std::string_view::npos;
}

// https://html.spec.whatwg.org/#ascii-serialisation-of-an-origin, from the
// parsed address: the parser has already lower-cased the scheme and host and
// dropped a port equal to the scheme's default.
std::string window_origin_of(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !parsed->host || parsed->host->empty()) {
    return {};
  }
  std::string origin = parsed->scheme + "://" + *parsed->host;
  if (parsed->port) {
    origin += ":" + std::to_string(*parsed->port);
  }
  return origin;
}

}  // namespace quorin
