#pragma once
// Percent-encoding and -decoding as the WHATWG URL Standard defines them
// (section 1.3 "Percent-encoded bytes"). Strings are UTF-8; the encode sets
// work on bytes, and every byte above 0x7E belongs to each of them, so
// encoding byte by byte is the same as UTF-8 percent-encoding code points.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorin::url {

enum class EncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
};

namespace detail {
extern const std::array<std::uint8_t, 256> kEncodeSetMasks;
void append_percent_triplet(std::string& out, unsigned char byte);
}  // namespace detail

// Whether the byte belongs to the encode set.
inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return ((detail::kEncodeSetMasks[byte] >> static_cast<unsigned>(set)) & 1U) != 0;
}

// Appends `byte` to `out`, percent-encoded when it is in `set`.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    detail::append_percent_triplet(out, byte);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

// UTF-8 percent-encodes every byte of `input` that is in `set`.
std::string percent_encode(std::string_view input, EncodeSet set);

// Percent-decodes `input`: "%" followed by two hex digits becomes that byte;
// anything else is copied.
std::string percent_decode(std::string_view input);

bool is_ascii_hex_digit(char c);
bool is_ascii_digit(char c);
bool is_ascii_alpha(char c);
bool is_ascii_alphanumeric(char c);
char ascii_lower(char c);
std::string ascii_lowercase(std::string_view input);

}  // namespace quorin::url
