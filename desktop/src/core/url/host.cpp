#include "core/url/host.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/url/percent_encoding.hpp"

namespace quorin::url {
namespace {

constexpr std::size_t kIpv4Parts = 4;
constexpr std::size_t kIpv6Pieces = 8;
constexpr std::uint64_t kIpv4PartMax = 255;
constexpr std::uint64_t kIpv4Max = 0xFFFFFFFFULL;
// Larger numbers fail the IPv4 parser anyway; stop accumulating before overflow.
constexpr std::uint64_t kIpv4NumberCeiling = 1ULL << 40;
constexpr unsigned kHexRadix = 16;
constexpr unsigned kOctalRadix = 8;
constexpr unsigned kDecimalRadix = 10;
constexpr unsigned kByteBits = 8;
constexpr unsigned kMaxIpv6HexDigits = 4;
constexpr char kErrorInvalidHost[] = "invalid host";

Error host_error(std::string_view detail) {
  return Error{std::string(kErrorInvalidHost) + ": " + std::string(detail)};
}

std::vector<std::string_view> split_on_dot(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

unsigned digit_value(char c) {
  if (is_ascii_digit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>(ascii_lower(c) - 'a') + kDecimalRadix;
}

bool is_radix_digit(char c, unsigned radix) {
  if (radix == kHexRadix) return is_ascii_hex_digit(c);
  return is_ascii_digit(c) && digit_value(c) < radix;
}

// https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2-3. Pick the radix from the prefix.
  unsigned radix = kDecimalRadix;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = kHexRadix;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = kOctalRadix;
  }
  // 4. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 5-6. Every code point must be a digit of the radix.
  std::uint64_t value = 0;
  for (char c : input) {
    if (!is_radix_digit(c, radix)) return std::nullopt;
    if (value < kIpv4NumberCeiling) value = value * radix + digit_value(c);
  }
  return value;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  auto parts = split_on_dot(input);
  // 2. If the last item in parts is the empty string, remove it (unless it is the only one).
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  // 3-4. The last part is a number when it is all digits...
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  // 5. ...or when the IPv4 number parser accepts it.
  return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
Result<std::string> parse_ipv4(std::string_view input) {
  // 1-3. Split on dots, dropping one trailing empty part.
  auto parts = split_on_dot(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // 4. If parts's size is greater than 4, return failure.
  if (parts.size() > kIpv4Parts) return host_error("too many IPv4 parts");
  // 5-6. Parse every part as a number.
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return host_error("invalid IPv4 number");
    numbers.push_back(*number);
  }
  // 8. Any item but the last that is greater than 255 fails.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > kIpv4PartMax) return host_error("IPv4 part out of range");
  }
  // 9. The last item must fit in the bytes that remain.
  const std::size_t remaining_bytes = kIpv4Parts + 1 - numbers.size();
  if (numbers.back() >= (1ULL << (kByteBits * remaining_bytes))) {
    return host_error("IPv4 address out of range");
  }
  // 10-12. Combine the numbers.
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    ipv4 += numbers[i] << (kByteBits * (kIpv4Parts - 1 - i));
  }
  if (ipv4 > kIpv4Max) return host_error("IPv4 address out of range");
  // https://url.spec.whatwg.org/#concept-ipv4-serializer
  std::string out;
  for (std::size_t i = 0; i < kIpv4Parts; ++i) {
    if (i > 0) out.push_back('.');
    out += std::to_string((ipv4 >> (kByteBits * (kIpv4Parts - 1 - i))) & kIpv4PartMax);
  }
  return out;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const std::array<std::uint16_t, kIpv6Pieces>& address) {
  // 2. Find the first longest run of two or more zero pieces to compress.
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < kIpv6Pieces;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < kIpv6Pieces && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  // 3-5. Serialise each piece in lower-case hex, "::" for the compressed run.
  std::string out = "[";
  bool ignore0 = false;
  char buffer[kMaxIpv6HexDigits + 1];
  for (std::size_t i = 0; i < kIpv6Pieces; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress && *compress == i) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::snprintf(buffer, sizeof buffer, "%x", address[i]);
    out += buffer;
    if (i != kIpv6Pieces - 1) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
Result<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, kIpv6Pieces> address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto c = [&](std::size_t at) { return at < input.size() ? input[at] : '\0'; };
  const auto eof = [&](std::size_t at) { return at >= input.size(); };
  // 5. A leading "::" starts compressed.
  if (c(pointer) == ':') {
    if (c(pointer + 1) != ':') return host_error("IPv6 address starts with one colon");
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // 6. Main loop over the pieces.
  while (!eof(pointer)) {
    if (piece_index == kIpv6Pieces) return host_error("too many IPv6 pieces");
    if (c(pointer) == ':') {
      if (compress) return host_error("multiple IPv6 compressions");
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < kMaxIpv6HexDigits && !eof(pointer) && is_ascii_hex_digit(c(pointer))) {
      value = value * kHexRadix + digit_value(c(pointer));
      ++pointer;
      ++length;
    }
    if (c(pointer) == '.' && !eof(pointer)) {
      // 6.5. An embedded IPv4 address fills the last two pieces.
      if (length == 0) return host_error("IPv4 in IPv6 without digits");
      pointer -= length;
      if (piece_index > kIpv6Pieces - 2) return host_error("IPv4 in IPv6 too late");
      std::size_t numbers_seen = 0;
      while (!eof(pointer)) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c(pointer) == '.' && numbers_seen < kIpv4Parts) {
            ++pointer;
          } else {
            return host_error("invalid IPv4 in IPv6");
          }
        }
        if (eof(pointer) || !is_ascii_digit(c(pointer))) return host_error("invalid IPv4 in IPv6");
        while (!eof(pointer) && is_ascii_digit(c(pointer))) {
          const unsigned number = digit_value(c(pointer));
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return host_error("leading zero in IPv4 in IPv6");
          } else {
            ipv4_piece = *ipv4_piece * kDecimalRadix + number;
          }
          if (*ipv4_piece > kIpv4PartMax) return host_error("IPv4 in IPv6 out of range");
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == kIpv4Parts) ++piece_index;
      }
      if (numbers_seen != kIpv4Parts) return host_error("IPv4 in IPv6 too short");
      break;
    }
    if (c(pointer) == ':' && !eof(pointer)) {
      ++pointer;
      if (eof(pointer)) return host_error("IPv6 address ends with a colon");
    } else if (!eof(pointer)) {
      return host_error("invalid IPv6 code point");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // 7. Move the pieces after the compression to the end.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = kIpv6Pieces - 1;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != kIpv6Pieces) {
    // 8. Without compression every piece must be present.
    return host_error("IPv6 address too short");
  }
  return serialize_ipv6(address);
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<std::string> parse_opaque_host(std::string_view input) {
  // 1. If input contains a forbidden host code point, return failure.
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return host_error("forbidden host code point");
  }
  // 4. Return the result of running UTF-8 percent-encode on input using the C0 control set.
  return percent_encode(input, EncodeSet::C0Control);
}

}  // namespace

bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// https://url.spec.whatwg.org/#concept-host-parser
Result<std::string> parse_host(std::string_view input, HostKind kind) {
  // 1. A bracketed host is an IPv6 address.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return host_error("unclosed IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (kind == HostKind::Opaque) return parse_opaque_host(input);
  // 4-5. Percent-decode, then domain to ASCII.
  const std::string domain = percent_decode(input);
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return ascii_domain.error();
  // 7. A forbidden domain code point fails.
  for (char c : *ascii_domain) {
    if (is_forbidden_domain_code_point(c)) return host_error("forbidden domain code point");
  }
  // 8. If asciiDomain ends in a number, return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(*ascii_domain)) return parse_ipv4(*ascii_domain);
  // 9. Return asciiDomain.
  return ascii_domain;
}

}  // namespace quorin::url
