#pragma once
// Proxy settings of the download, taken from the environment when a client is
// built: HTTPS_PROXY, HTTP_PROXY, ALL_PROXY and NO_PROXY, each in upper or lower
// case. Reading them once per client keeps every hop of one download on the
// same settings, and lets a later download see a changed environment.

#include <string>
#include <string_view>

namespace quorin::update {

struct ProxyEnvironment {
  std::string https_proxy;
  std::string http_proxy;
  std::string all_proxy;
  // Host names, domains and addresses that are reached directly, as written.
  std::string no_proxy;

  // Reads the four variables; where both spellings are set, the upper-case one
  // wins. An empty variable counts as unset.
  static ProxyEnvironment read();

  // The proxy for a request with `scheme` ("https" or "http"), or an empty
  // text for a direct connection. NO_PROXY is applied by the client per host.
  const std::string& proxy_for(std::string_view scheme) const;
};

}  // namespace quorin::update
