/*
 * Turns an HTTP status into the download's error text: is_error_status picks out codes in the
 * error range, standard_reason_phrase finds a code's phrase by a linear scan of the table, and
 * status_error_text joins the client or server wording, the zero-padded code, the phrase and the
 * address.
 */
#include "core/update/http_status.hpp"

#include <cstdio>
#include <utility>

#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

// Returned for any code the table lacks; for example, 499 gets this text in place of a phrase.
constexpr std::string_view kUnknownStatus = "<unknown status code>";
constexpr int kStatusDigits = 3;

// RFC 9110, section 15, plus the registered codes still in common use.
constexpr std::pair<long, std::string_view> kReasonPhrases[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

// Both bounds are inclusive, so a code equal to either limit counts as an error.
bool is_error_status(long status) { return status >= kFirstClientError && status <= kLastServerError; }

std::string_view standard_reason_phrase(long status) {
  for (const auto& [code, phrase] : kReasonPhrases) {
    if (code == status) return phrase;
  }
  return kUnknownStatus;
}

std::string status_error_text(long status, std::string_view address) {
  char code[kStatusDigits + 1];
  // The buffer holds three digits and the terminator; %03ld pads with zeros, and snprintf cuts
  // anything longer to three characters.
  std::snprintf(code, sizeof code, "%03ld", status);
  // Every code below the first server-error code takes the client wording; the rest take the
  // server wording.
  std::string text(status < kFirstServerError ? kStatusClientError : kStatusServerError);
  text.append(" (").append(code).append(" ");
  text.append(standard_reason_phrase(status));
  // For 404 and address A, the result is the client wording, then " (404 Not Found)", then A
  // between kForUrlOpen and kForUrlClose.
  text.append(")").append(kForUrlOpen).append(address).append(kForUrlClose);
  return text;
}

}  // namespace quorin::update
