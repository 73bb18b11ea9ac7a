/*
 * Splits a UTF-8 pattern string into tokens. The run loop decodes the code point at index_ into
 * code_point_ and dispatches on it, and each handler appends one token whose add_token call moves
 * index_ to where the next token starts. next_index_ is the decode cursor that handlers use to
 * read ahead past the current code point. Malformed input either fails the whole run (strict
 * policy) or becomes an invalid-char token, after which tokenizing goes on (lenient policy). A
 * successful run's list ends with an end token whose index is the input size and whose value is
 * empty.
 */
#include "core/url_pattern/tokenizer.hpp"

namespace quorin::url_pattern {
namespace {

constexpr char32_t kLastAscii = 0x7F;
constexpr char kErrorTokenize[] = "invalid pattern";

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // https://urlpattern.spec.whatwg.org/#tokenize
  Result<std::vector<Token>> run() {
    // 6. While tokenizer's index is less than tokenizer's input's code point length:
    while (index_ < input_.size()) {
      // Every handler moves index_ past at least one byte, so this loop always ends.
      seek_and_get_next_code_point(index_);
      Result<void> step = next_token();
      if (!step) return step.error();
    }
    // 7. Run add a token with default length given tokenizer, "end", index, and index.
    add_token_with_default_length(TokenType::End, index_, index_);
    return std::move(tokens_);
  }

 private:
  Result<void> next_token() {
    switch (code_point_) {
      case '*': add_token_default(TokenType::Asterisk); return success();
      case '+':
      case '?': add_token_default(TokenType::OtherModifier); return success();
      case '\\': return escaped_char();
      case '{': add_token_default(TokenType::Open); return success();
      case '}': add_token_default(TokenType::Close); return success();
      case ':': return name();
      case '(': return regexp();
      default: add_token_default(TokenType::Char); return success();
    }
  }

  // 6.4. A backslash escapes the next code point.
  Result<void> escaped_char() {
    // A backslash as the last byte is an error; under the lenient policy it becomes an
    // invalid-char token holding the backslash itself.
    if (next_index_ >= input_.size()) return tokenizing_error(next_index_, index_);
    const std::size_t escaped_index = next_index_;
    get_next_code_point();
    // The value is the escaped code point alone, without the backslash, and index_ moves past it:
    // "\:" gives an escaped-char token ":" at the backslash's index.
    add_token(TokenType::EscapedChar, next_index_, escaped_index, next_index_ - escaped_index);
    return success();
  }

  // 6.7. ":" followed by an identifier is a name.
  Result<void> name() {
    // The name starts after the colon and runs while code points pass is_valid_name_code_point,
    // with the first judged by the stricter start rule: ":id1/" gives the name "id1", and ":1d"
    // gives no name.
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      const bool first = name_position == name_start;
      if (!is_valid_name_code_point(code_point_, first)) break;
      name_position = next_index_;
    }
    // An empty name makes the lone ":" an error; under the lenient policy it becomes an
    // invalid-char token and tokenizing resumes just after the colon.
    if (name_position <= name_start) return tokenizing_error(name_start, index_);
    add_token(TokenType::Name, name_position, name_start, name_position - name_start);
    return success();
  }

  // 6.8. "(" starts a regular expression that ends at the balancing ")".
  Result<void> regexp() {
    // depth counts open parentheses, so the token ends at the ")" that balances the opening one.
    // Every error below reports the "(" itself, so under the lenient policy that "(" becomes an
    // invalid-char token and tokenizing resumes right after it.
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > kLastAscii) return tokenizing_error(regexp_start, index_);
      // A "?" directly after the opening "(" is refused, so "(?:a)" at the top level fails.
      if (regexp_position == regexp_start && code_point_ == '?') {
        return tokenizing_error(regexp_start, index_);
      }
      if (code_point_ == '\\') {
        // The escaped code point must exist; it is consumed together with the backslash, so an
        // escaped parenthesis never changes depth.
        if (regexp_position + 1 >= input_.size()) return tokenizing_error(regexp_start, index_);
        get_next_code_point();
        if (code_point_ > kLastAscii) return tokenizing_error(regexp_start, index_);
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == ')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == '(') {
        ++depth;
        // A nested "(" must be followed by "?". The peeked code point is put back by restoring
        // next_index_, so the loop then reads it normally.
        if (regexp_position + 1 >= input_.size()) return tokenizing_error(regexp_start, index_);
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        // Only non-capturing groups may nest: "(?".
        if (code_point_ != '?') return tokenizing_error(regexp_start, index_);
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (depth != 0) return tokenizing_error(regexp_start, index_);
    // The length leaves out the closing ")": for "(a+)" at index 0, regexp_start is 1 and
    // regexp_position is 4, so the length is 2 and the value is "a+".
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return tokenizing_error(regexp_start, index_);
    add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
    return success();
  }

  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
  Result<void> tokenizing_error(std::size_t next_position, std::size_t value_position) {
    // 1. If tokenizer's policy is "strict", then throw a TypeError.
    if (policy_ == TokenizePolicy::Strict) return Error{kErrorTokenize};
    // 3. Run add a token with default length given tokenizer, "invalid-char", next position, and value position.
    add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return success();
  }

  void get_next_code_point() {
    std::size_t length = 0;
    // decode_code_point reads its first byte unchecked, so every caller first checks that
    // next_index_ is inside the input.
    code_point_ = decode_code_point(input_, next_index_, length);
    next_index_ += length;
  }
  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    // The token's index is where the current token started, while its value may be a narrower
    // slice, as it is for names and regexps.
    tokens_.push_back(Token{type, index_, std::string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  // The value is just the code point at index_.
  void add_token_default(TokenType type) { add_token_with_default_length(type, next_index_, index_); }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

bool is_valid_name_code_point(char32_t code_point, bool first) {
  // Any non-ASCII code point is accepted. Among ASCII characters, letters, "$" and "_" may start a
  // name, and digits may only follow.
  if (code_point > kLastAscii) return true;
  const auto c = static_cast<char>(code_point);
  const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
  if (first) return start;
  return start || (c >= '0' && c <= '9');
}

char32_t decode_code_point(std::string_view input, std::size_t index, std::size_t& length) {
  // Decoding never fails: continuation bytes are taken only while they match 10xxxxxx and lie
  // inside the input, so length is at least 1, and a broken sequence gives a shorter length and a
  // partial value. A stray continuation byte comes back as its own value. For "é" (C3 A9), the
  // lead gives 3 and the result is (3 << 6) | 0x29 = 0xE9, with length 2.
  const auto lead = static_cast<unsigned char>(input[index]);
  std::size_t expected = 1;
  char32_t value = lead;
  if (lead >= 0xF0) {
    expected = 4;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    expected = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC0) {
    expected = 2;
    value = lead & 0x1F;
  }
  length = 1;
  while (length < expected && index + length < input.size() &&
         (static_cast<unsigned char>(input[index + length]) & 0xC0) == 0x80) {
    value = (value << 6) | (static_cast<unsigned char>(input[index + length]) & 0x3F);
    ++length;
  }
  return value;
}

}  // namespace quorin::url_pattern
