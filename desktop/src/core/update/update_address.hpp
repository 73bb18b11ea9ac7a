#pragma once
// The checks an update request passes before anything touches the network:
// the installer's address must be https on the platform's own domain, and the
// expected digest must have the length of a hex SHA-256.

#include <cstddef>
#include <string_view>

#include "core/common/result.hpp"
#include "core/url/url.hpp"

namespace quorin::update {

inline constexpr std::string_view kUpdateScheme = "https";
inline constexpr std::size_t kDigestHexLength = 64;

// True when `host` is the platform domain itself or a name below it.
bool is_platform_host(std::string_view host, std::string_view platform_domain);

// Parses `address` and accepts it only for https on the platform domain. The
// parsed address is what the download then requests, so the host that was
// checked is the host contacted.
Result<url::Url> check_update_address(std::string_view address, std::string_view platform_domain);

// Only the length is tested here; the characters meet the real digest later.
Result<void> check_digest_length(std::string_view sha256);

}  // namespace quorin::update
