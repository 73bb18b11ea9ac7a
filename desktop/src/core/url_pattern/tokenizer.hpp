#pragma once
// The URL Pattern tokenizer (WHATWG URL Pattern Standard, section 2.1
// "Tokens"). Indices are byte offsets into the UTF-8 input.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace quorin::url_pattern {

enum class TokenType {
  Open,          // "{"
  Close,         // "}"
  Regexp,        // "(...)"
  Name,          // ":name"
  Char,
  EscapedChar,
  OtherModifier, // "?" or "+"
  Asterisk,
  End,
  InvalidChar,
};

struct Token {
  TokenType type;
  std::size_t index;  // where the token starts in the input
  std::string value;
};

// Strict tokenizing fails on invalid input; lenient tokenizing turns it into
// invalid-char tokens (used by the constructor string parser).
enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
// NOTE: every non-ASCII code point counts as an identifier code point; the
// Unicode ID_Start/ID_Continue tables are not carried.
bool is_valid_name_code_point(char32_t code_point, bool first);

// Decodes the UTF-8 code point at `index`; `length` receives its byte length.
char32_t decode_code_point(std::string_view input, std::size_t index, std::size_t& length);

}  // namespace quorin::url_pattern
