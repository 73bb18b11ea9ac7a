#pragma once
// UTF-8 decoding of request paths and served HTML with replacement (WHATWG
// Encoding), where every invalid sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace quorin {

// Whether `input` decodes as UTF-8 without a single error.
bool is_valid_utf8(std::string_view input);

// https://encoding.spec.whatwg.org/#utf-8-decode, in replacement mode: the
// result is valid UTF-8, with U+FFFD for each error of the decoder.
std::string decode_utf8_with_replacement(std::string_view input);

}  // namespace quorin
