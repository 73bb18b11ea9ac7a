#include "core/url/percent_encoding.hpp"

namespace quorin::url {
namespace {

constexpr unsigned char kLastC0Control = 0x1F;
constexpr unsigned char kLastAscii = 0x7E;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kHexRadix = 16;

bool in_c0_control_set(unsigned char b) { return b <= kLastC0Control || b > kLastAscii; }

bool in_fragment_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}

bool in_query_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}

bool in_special_query_set(unsigned char b) { return in_query_set(b) || b == '\''; }

bool in_path_set(unsigned char b) {
  return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}

bool in_userinfo_set(unsigned char b) {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
         (b >= '[' && b <= '^') || b == '|';
}

bool in_component_set(unsigned char b) {
  return in_userinfo_set(b) || (b >= '$' && b <= '&') || b == '+' || b == ',';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control: return in_c0_control_set(byte);
    case EncodeSet::Fragment: return in_fragment_set(byte);
    case EncodeSet::Query: return in_query_set(byte);
    case EncodeSet::SpecialQuery: return in_special_query_set(byte);
    case EncodeSet::Path: return in_path_set(byte);
    case EncodeSet::Userinfo: return in_userinfo_set(byte);
    case EncodeSet::Component: return in_component_set(byte);
  }
  return true;
}

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  out.push_back('%');
  out.push_back(kHexDigits[byte / kHexRadix]);
  out.push_back(kHexDigits[byte % kHexRadix]);
}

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
