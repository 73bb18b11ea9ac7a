// Domain to ASCII (WHATWG URL Standard, section 3.3,
// https://url.spec.whatwg.org/#concept-domain-to-ascii) on ICU's UTS #46
// implementation, the one the page engine uses for the same step, so that an
// address the page view loads is the address the permissions and the update
// check see.

#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <optional>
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

struct Uts46Result {
  std::string ascii;
  std::uint32_t errors = 0;
};

// One run of ICU's UTS #46 ToASCII over `domain`; nullopt where ICU itself fails.
std::optional<Uts46Result> run_uts46(const UIDNA* processor, std::string_view domain) {
  if (domain.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const auto length = static_cast<int32_t>(domain.size());
  Uts46Result result{std::string(domain.size(), '\0'), 0};
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = uidna_nameToASCII_UTF8(processor, domain.data(), length, result.ascii.data(),
                                           static_cast<int32_t>(result.ascii.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // Punycode made it longer than the input: once more with the size ICU asked for.
    result.ascii.assign(static_cast<std::size_t>(written), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    written = uidna_nameToASCII_UTF8(processor, domain.data(), length, result.ascii.data(),
                                     static_cast<int32_t>(result.ascii.size()), &info, &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  result.ascii.resize(static_cast<std::size_t>(written));
  result.errors = info.errors & ~kErrorsOfOptionsTurnedOff;
  return result;
}

// ICU keeps the whole domain in one buffer and moves everything after a
// label whenever that label changes length, so its time grows with the square
// of the number of labels. A domain of many labels therefore goes to ICU in
// chunks of whole labels, split at ASCII full stops (which no mapping
// changes). The one rule across labels is CheckBidi: where any label holds
// right-to-left text, every label must satisfy the Bidi rule. Two more runs
// per chunk recover what the rule needs: with a right-to-left label appended
// ICU judges every label of the chunk by the Bidi rule, and with the label
// "1" appended (which breaks the rule) it reports whether the chunk itself
// holds right-to-left text.
constexpr std::size_t kLabelsPerChunk = 64;
constexpr std::string_view kRightToLeftLabel = ".\u05D0";
constexpr std::string_view kRuleBreakingLabel = ".1";

Result<std::string> run_uts46_in_chunks(const UIDNA* processor, std::string_view domain) {
  std::string ascii;
  bool has_right_to_left_label = false;
  bool breaks_bidi_rule = false;
  std::size_t chunk_start = 0;
  std::size_t labels = 0;
  for (std::size_t at = 0; at <= domain.size(); ++at) {
    if (at < domain.size() && (domain[at] != '.' || ++labels % kLabelsPerChunk != 0)) continue;
    const std::string_view chunk = domain.substr(chunk_start, at - chunk_start);
    const auto plain = run_uts46(processor, chunk);
    const auto judged = run_uts46(processor, std::string(chunk) + std::string(kRightToLeftLabel));
    const auto probed = run_uts46(processor, std::string(chunk) + std::string(kRuleBreakingLabel));
    if (!plain || !judged || !probed) return Error{kErrorInvalidDomain};
    if ((plain->errors & ~UIDNA_ERROR_BIDI) != 0) return Error{kErrorInvalidDomain};
    breaks_bidi_rule = breaks_bidi_rule || (judged->errors & UIDNA_ERROR_BIDI) != 0;
    has_right_to_left_label = has_right_to_left_label || (probed->errors & UIDNA_ERROR_BIDI) != 0;
    if (chunk_start != 0) ascii.push_back('.');
    ascii += plain->ascii;
    chunk_start = at + 1;
  }
  if (has_right_to_left_label && breaks_bidi_rule) return Error{kErrorInvalidDomain};
  return ascii;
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
  std::string result;
  if (static_cast<std::size_t>(std::count(domain.begin(), domain.end(), '.')) < kLabelsPerChunk) {
    auto whole = run_uts46(processor, domain);
    if (!whole || whole->errors != 0) return Error{kErrorInvalidDomain};
    result = std::move(whole->ascii);
  } else {
    auto chunked = run_uts46_in_chunks(processor, domain);
    if (!chunked) return chunked.error();
    result = std::move(*chunked);
  }
  // 3. If result is the empty string, return failure.
  if (result.empty()) return Error{kErrorEmptyDomain};
  return result;
}

}  // namespace quorin::url
