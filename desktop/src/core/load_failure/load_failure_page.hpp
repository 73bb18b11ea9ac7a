#pragma once
// The page the shell shows in place of a page that cannot be loaded: no
// network, an unknown host, a certificate that is not trusted, or an error
// status from the platform's server. It carries the window's own title bar
// (drag area, minimise, maximise, close), says in one sentence what went
// wrong, and offers "重试". Nothing on it lets a certificate error be passed.

#include <string>
#include <string_view>

namespace quorin {

enum class LoadFailureCause { Unreachable, HostNotFound, UntrustedCertificate, HttpStatus };

struct LoadFailure {
  LoadFailureCause cause = LoadFailureCause::Unreachable;
  int http_status = 0;  // for LoadFailureCause::HttpStatus
  // The page to load again: an http or https address.
  std::string retry_address;
};

// The lowest status of a main page that counts as a failure to load it.
inline constexpr int kFirstFailureStatus = 400;

inline constexpr char kRetryText[] = "重试";

// One sentence, in Chinese, saying what went wrong and what to do.
std::string load_failure_reason(const LoadFailure& failure);

// The whole page as HTML, with every inserted text escaped.
std::string render_load_failure_page(std::string_view product_name, const LoadFailure& failure);

}  // namespace quorin
