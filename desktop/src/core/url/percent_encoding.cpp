/*
 * Implements the byte-level encode sets, percent-encoding and -decoding, and the ASCII helpers
 * that the host and URL code share. Each encode set is a predicate that widens an earlier one. A
 * table built at compile time gives one bit per set for each byte, and the header's inline helpers
 * read that table. The case and decode helpers work byte by byte without it.
 */
#include "core/url/percent_encoding.hpp"

#include <iterator>

namespace quorin::url {
namespace {

constexpr unsigned char kLastC0Control = 0x1F;
constexpr unsigned char kLastAscii = 0x7E;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kHexRadix = 16;

// Covers 0x00–0x1F and everything above 0x7E, so DEL and every byte of a multi-byte UTF-8 sequence
// are always encoded; each later set includes this one.
constexpr bool in_c0_control_set(unsigned char b) { return b <= kLastC0Control || b > kLastAscii; }

constexpr bool in_fragment_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}

constexpr bool in_query_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}

constexpr bool in_special_query_set(unsigned char b) { return in_query_set(b) || b == '\''; }

constexpr bool in_path_set(unsigned char b) {
  return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}

constexpr bool in_userinfo_set(unsigned char b) {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
         (b >= '[' && b <= '^') || b == '|';
}

constexpr bool in_component_set(unsigned char b) {
  return in_userinfo_set(b) || (b >= '$' && b <= '&') || b == '+' || b == ',';
}

// Only called after is_ascii_hex_digit accepted c, so anything that is not a digit or a lower-case
// letter is taken to be 'A'–'F'.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

namespace detail {

// One bit per encode set for every byte, so that the parser's question
// "is this byte in the set" is one load.
constexpr std::array<std::uint8_t, 256> kEncodeSetMasks = [] {
  std::array<std::uint8_t, 256> masks{};
  for (unsigned byte = 0; byte < masks.size(); ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    // The position in this list is the bit index, and it must follow the order of EncodeSet,
    // because in_encode_set shifts by the enumerator's value; Query is third here, so it is bit 2.
    const bool members[] = {in_c0_control_set(b), in_fragment_set(b), in_query_set(b), in_special_query_set(b),
                            in_path_set(b),       in_userinfo_set(b), in_component_set(b)};
    for (unsigned set = 0; set < std::size(members); ++set) {
      if (members[set]) masks[byte] |= static_cast<std::uint8_t>(1U << set);
    }
  }
  return masks;
}();

void append_percent_triplet(std::string& out, unsigned char byte) {
  // Upper-case hex from the byte's high and low nibble: 0xE9 gives 14 and 9, so "%E9".
  const char triplet[] = {'%', kHexDigits[byte / kHexRadix], kHexDigits[byte % kHexRadix]};
  out.append(triplet, sizeof triplet);
}

}  // namespace detail

std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) append_percent_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // The check i + 2 < size makes sure both digits exist, so "%zz" or a trailing "%4" is copied
    // as is; decoded bytes are not looked at again, so "%2541" becomes "%41", not "A".
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * kHexRadix + hex_value(input[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(input[i]);
  }
  return out;
}

bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view input) {
  std::string out(input);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace quorin::url
