/*
 * Each proxy variable is read once, upper-case spelling first, and proxy_for then chooses between
 * the scheme's own proxy and ALL_PROXY.
 */
#include "core/update/proxy_environment.hpp"

#include <cstdlib>

namespace quorin::update {
namespace {

struct VariableNames {
  const char* upper;
  const char* lower;
};

constexpr VariableNames kHttpsProxy{"HTTPS_PROXY", "https_proxy"};
constexpr VariableNames kHttpProxy{"HTTP_PROXY", "http_proxy"};
constexpr VariableNames kAllProxy{"ALL_PROXY", "all_proxy"};
constexpr VariableNames kNoProxy{"NO_PROXY", "no_proxy"};
constexpr std::string_view kHttpsScheme = "https";

// With HTTPS_PROXY empty and https_proxy set, the empty upper-case value is skipped and the
// lower-case one is returned; with neither set, an empty text comes back.
std::string read_variable(const VariableNames& names) {
  for (const char* name : {names.upper, names.lower}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

ProxyEnvironment ProxyEnvironment::read() {
  return ProxyEnvironment{read_variable(kHttpsProxy), read_variable(kHttpProxy), read_variable(kAllProxy),
                          read_variable(kNoProxy)};
}

// Any scheme other than "https" takes http_proxy; for "http" with HTTP_PROXY unset and ALL_PROXY
// set, the result is ALL_PROXY.
const std::string& ProxyEnvironment::proxy_for(std::string_view scheme) const {
  const std::string& specific = scheme == kHttpsScheme ? https_proxy : http_proxy;
  return specific.empty() ? all_proxy : specific;
}

}  // namespace quorin::update
