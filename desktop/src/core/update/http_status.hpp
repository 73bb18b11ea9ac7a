#pragma once
// Status codes of the download's final response: which ones fail it, and the
// text that names them ("HTTP status client error (404 Not Found) for url (…)").

#include <string>
#include <string_view>

namespace quorin::update {

inline constexpr long kFirstClientError = 400;
inline constexpr long kFirstServerError = 500;
inline constexpr long kLastServerError = 599;

bool is_error_status(long status);

// The standard reason phrase of `status` (RFC 9110, section 15), or
// "<unknown status code>".
std::string_view standard_reason_phrase(long status);

// The status error for `address`, naming the code and its standard reason
// phrase (libcurl keeps no reason phrase of its own).
std::string status_error_text(long status, std::string_view address);

}  // namespace quorin::update
