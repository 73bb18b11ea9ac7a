// Domain to ASCII (WHATWG URL Standard, section 3.3,
// https://url.spec.whatwg.org/#concept-domain-to-ascii) on ICU's UTS #46
// implementation, the one the page engine uses for the same step, so that an
// address the page view loads is the address the permissions and the update
// check see.

#include <unicode/uidna.h>

#include <climits>
#include <string>

#include "core/url/host.hpp"
#include "core/url/percent_encoding.hpp"

namespace quorin::url {
namespace {

constexpr std::string_view kPunycodePrefix = "xn--";
constexpr char kErrorInvalidDomain[] = "invalid host: domain to ASCII failed";
constexpr char kErrorIdnaUnavailable[] = "invalid host: IDNA processing is unavailable";
constexpr char kErrorEmptyDomain[] = "invalid host: empty domain";

// UTS #46 options of the URL Standard with beStrict false: non-transitional
// processing, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules off.
constexpr std::uint32_t kUts46Options =
    UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;

// ICU always applies CheckHyphens and VerifyDnsLength and reports them among
// the errors; with beStrict false the URL Standard turns both off, so their
// error bits do not make the domain fail.
constexpr std::uint32_t kErrorsOfOptionsTurnedOff =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The one UTS #46 processor of the process. ICU's processor is immutable
// after opening, so every thread may use it at once.
const UIDNA* uts46() {
  static const UIDNA* const processor = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(kUts46Options, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return processor;
}

bool starts_with_punycode_prefix(std::string_view label) {
  if (label.size() < kPunycodePrefix.size()) return false;
  for (std::size_t i = 0; i < kPunycodePrefix.size(); ++i) {
    if (ascii_lower(label[i]) != kPunycodePrefix[i]) return false;
  }
  return true;
}

// Whether the domain can skip UTS #46: the standard's fast path for an ASCII
// domain none of whose labels starts with "xn--", where processing amounts to
// ASCII lower-casing.
bool is_plain_ascii_domain(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && static_cast<unsigned char>(domain[i]) > 0x7F) return false;
    if (i == domain.size() || domain[i] == '.') {
      if (starts_with_punycode_prefix(domain.substr(label_start, i - label_start))) return false;
      label_start = i + 1;
    }
  }
  return true;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  // 1. The fast path: an ASCII domain without "xn--" labels is only lower-cased.
  if (is_plain_ascii_domain(domain)) {
    // 3. If result is the empty string, return failure.
    if (domain.empty()) return Error{kErrorEmptyDomain};
    return ascii_lowercase(domain);
  }
  // 1-2. Otherwise UTS #46 ToASCII with the options above.
  const UIDNA* processor = uts46();
  if (processor == nullptr) return Error{kErrorIdnaUnavailable};
  if (domain.size() > static_cast<std::size_t>(INT32_MAX)) return Error{kErrorInvalidDomain};
  const auto length = static_cast<int32_t>(domain.size());
  std::string result(domain.size(), '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = uidna_nameToASCII_UTF8(processor, domain.data(), length, result.data(),
                                           static_cast<int32_t>(result.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // Punycode made it longer than the input: once more with the size ICU asked for.
    result.assign(static_cast<std::size_t>(written), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    written = uidna_nameToASCII_UTF8(processor, domain.data(), length, result.data(),
                                     static_cast<int32_t>(result.size()), &info, &status);
  }
  if (U_FAILURE(status)) return Error{kErrorInvalidDomain};
  if ((info.errors & ~kErrorsOfOptionsTurnedOff) != 0) return Error{kErrorInvalidDomain};
  result.resize(static_cast<std::size_t>(written));
  // 3. If result is the empty string, return failure.
  if (result.empty()) return Error{kErrorEmptyDomain};
  return result;
}

}  // namespace quorin::url
