// ECMAScript regular expressions (ECMA-262, section 22.2 "RegExp Objects",
// with the "v" flag that the URL Pattern Standard compiles with) rewritten
// for RE2. Most of the syntax is shared; what differs is rewritten here:
// "." and "\s" take their ECMAScript sets, "\u" escapes become "\x{...}",
// "\0" and "\cX" become hex escapes, and named groups take RE2's spelling.
// Character classes, with the "v" flag's nested classes, intersections
// ("&&") and subtractions ("--"), are worked out here into plain ranges.
// Lookaround and backreferences need a backtracking engine, which inputs can
// drive exponential: they are refused.

#include "core/url_pattern/regexp_syntax.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace quorin::url_pattern {
namespace {

constexpr char kErrorRegexp[] = "invalid regular expression in pattern";
constexpr char kErrorLookaround[] =
    "lookaround in a pattern's regular expression is not supported: it cannot be matched in linear time";
constexpr char kErrorBackreference[] =
    "backreferences in a pattern's regular expression are not supported: they cannot be matched in linear time";
constexpr char kErrorClassProperty[] = "a property escape inside a class is not supported in a pattern";

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|/";
// Escapes RE2 reads as ECMAScript does, outside classes.
constexpr std::string_view kCopiedEscapes = "dDwWfnrtvbB";
// Signs that may be escaped inside a class with the "v" flag.
constexpr std::string_view kClassSetPunctuators = "&-!#%,:;<=>@`~";
// Signs that must be escaped inside a class with the "v" flag.
constexpr std::string_view kClassSetSyntaxCharacters = "(){}/|";
// Classes nest at most this deep, so that no pattern runs the rewriter's
// recursion off the stack.
constexpr std::size_t kMaxClassNesting = 32;
constexpr char kErrorClassNesting[] = "classes nest too deeply in a pattern's regular expression";

// A set of code points: sorted, disjoint, non-adjacent closed ranges.
using Ranges = std::vector<std::pair<char32_t, char32_t>>;

Ranges normalised(Ranges ranges) {
  std::sort(ranges.begin(), ranges.end());
  Ranges out;
  for (const auto& range : ranges) {
    if (!out.empty() && range.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, range.second);
    } else {
      out.push_back(range);
    }
  }
  return out;
}

Ranges united(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return normalised(std::move(a));
}

// The complement within the Unicode scalar values (no surrogates: the
// engine matches UTF-8, where they cannot occur).
Ranges complement(const Ranges& set) {
  Ranges out;
  char32_t next = 0;
  for (const auto& [first, last] : united(set, {{kFirstSurrogate, kLastSurrogate}})) {
    if (first > next) out.emplace_back(next, first - 1);
    next = last + 1;
  }
  if (next <= kMaxCodePoint) out.emplace_back(next, kMaxCodePoint);
  return out;
}

Ranges intersected(const Ranges& a, const Ranges& b) { return complement(united(complement(a), complement(b))); }
Ranges subtracted(const Ranges& a, const Ranges& b) { return intersected(a, complement(b)); }

const Ranges& digit_ranges() {
  static const Ranges ranges = {{'0', '9'}};
  return ranges;
}
const Ranges& word_ranges() {
  static const Ranges ranges = normalised({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
  return ranges;
}
// ECMAScript's WhiteSpace and LineTerminator code points, the set of "\s".
const Ranges& white_space_ranges() {
  static const Ranges ranges = normalised({{'\t', '\r'}, {' ', ' '}, {0xA0, 0xA0}, {0x1680, 0x1680},
                                           {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                                           {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}});
  return ranges;
}
// ECMAScript's "." matches anything but a line terminator.
const Ranges& dot_ranges() {
  static const Ranges ranges = complement({{'\n', '\n'}, {'\r', '\r'}, {0x2028, 0x2029}});
  return ranges;
}

std::string code_point_escape(char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(code_point));
  return buffer;
}

// The set written as an RE2 class; the empty set as a class that matches nothing.
std::string class_of(const Ranges& set) {
  if (set.empty()) return R"([^\x00-\x{10ffff}])";
  std::string out = "[";
  for (const auto& [first, last] : set) {
    out += code_point_escape(first);
    if (last != first) out += "-" + code_point_escape(last);
  }
  return out + "]";
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool hex_digits_at(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_hex(s[at + i])) return false;
  }
  return true;
}

char32_t hex_value(std::string_view digits) {
  char32_t value = 0;
  for (char c : digits) value = value * 16 + static_cast<char32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  return value;
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view source) : source_(source) {}

  Result<std::string> run() {
    for (at_ = 0; at_ < source_.size(); ++at_) {
      if (auto step = term(); !step) return step.error();
    }
    return std::move(out_);
  }

 private:
  // What a class escape or character stands for: one code point or a set.
  struct ClassAtom {
    Ranges set;
    std::optional<char32_t> character;  // set when the atom is one character
  };

  bool next_is(std::string_view text) const { return source_.substr(at_ + 1).starts_with(text); }
  bool here_is(std::string_view text) const { return source_.substr(at_).starts_with(text); }

  // One piece outside a class, at at_; at_ ends on its last character.
  Result<void> term() {
    const char c = source_[at_];
    if (c == '\\') return escape_outside_class();
    if (c == '.') {
      out_ += class_of(dot_ranges());
    } else if (c == '[') {
      auto set = character_class();
      if (!set) return set.error();
      out_ += class_of(*set);
    } else if (c == '(' && next_is("?")) {
      return open_special_group();
    } else if (c == ']') {
      // A lone "]" is a syntax error with the flag; RE2 would take it literally.
      return Error{kErrorRegexp};
    } else {
      out_.push_back(c);
    }
    return success();
  }

  Result<void> open_special_group() {
    const std::string_view rest = source_.substr(at_ + 2);
    if (rest.starts_with(":")) {
      out_ += "(?:";
      at_ += 2;
      return success();
    }
    if (rest.starts_with("=") || rest.starts_with("!") || rest.starts_with("<=") || rest.starts_with("<!")) {
      return Error{kErrorLookaround};
    }
    if (rest.starts_with("<")) {
      // A named group: "(?<name>" is "(?P<name>" for RE2.
      out_ += "(?P<";
      at_ += 2;
      return success();
    }
    return Error{kErrorRegexp};
  }

  Result<void> escape_outside_class() {
    if (at_ + 1 >= source_.size()) return Error{kErrorRegexp};
    const char n = source_[at_ + 1];
    if (kCopiedEscapes.find(n) != std::string_view::npos || kSyntaxCharacters.find(n) != std::string_view::npos) {
      out_ += {'\\', n};
      ++at_;
      return success();
    }
    if (n == 'k') return Error{kErrorBackreference};
    if (is_digit(n) && n != '0') return Error{kErrorBackreference};
    if (n == 'p' || n == 'P') {
      // RE2 knows the general categories and scripts by their short names
      // and refuses the rest when compiling.
      const std::size_t close = source_.find('}', at_ + 2);
      if (!source_.substr(at_ + 2).starts_with("{") || close == std::string_view::npos) return Error{kErrorRegexp};
      out_ += source_.substr(at_, close + 1 - at_);
      at_ = close;
      return success();
    }
    auto atom = class_escape(ClassContext::Outside);
    if (!atom) return atom.error();
    out_ += atom->character ? code_point_escape(*atom->character) : class_of(atom->set);
    return success();
  }

  enum class ClassContext { Outside, Inside };

  // An escape at at_ that stands for characters: at_ ends on its last character.
  Result<ClassAtom> class_escape(ClassContext context) {
    if (at_ + 1 >= source_.size()) return Error{kErrorRegexp};
    const char n = source_[++at_];
    auto one = [](char32_t c) { return ClassAtom{{{c, c}}, c}; };
    switch (n) {
      case 'd': return ClassAtom{digit_ranges(), std::nullopt};
      case 'D': return ClassAtom{complement(digit_ranges()), std::nullopt};
      case 'w': return ClassAtom{word_ranges(), std::nullopt};
      case 'W': return ClassAtom{complement(word_ranges()), std::nullopt};
      case 's': return ClassAtom{white_space_ranges(), std::nullopt};
      case 'S': return ClassAtom{complement(white_space_ranges()), std::nullopt};
      case 'f': return one('\f');
      case 'n': return one('\n');
      case 'r': return one('\r');
      case 't': return one('\t');
      case 'v': return one('\v');
      case 'b':
        if (context == ClassContext::Inside) return one('\b');
        return Error{kErrorRegexp};
      case '0':
        // "\0" is NUL; a digit after it would be an octal escape, an error here.
        if (at_ + 1 < source_.size() && is_digit(source_[at_ + 1])) return Error{kErrorRegexp};
        return one(0);
      case 'c':
        if (at_ + 1 >= source_.size() || !is_alpha(source_[at_ + 1])) return Error{kErrorRegexp};
        return one(static_cast<char32_t>(source_[++at_]) % 32);
      case 'x':
        if (!hex_digits_at(source_, at_ + 1, 2)) return Error{kErrorRegexp};
        at_ += 2;
        return one(hex_value(source_.substr(at_ - 1, 2)));
      case 'u': {
        auto code_point = unicode_escape();
        if (!code_point) return code_point.error();
        return one(*code_point);
      }
      case 'p':
      case 'P': return Error{kErrorClassProperty};
      case 'k': return Error{kErrorBackreference};
      default: break;
    }
    if (kSyntaxCharacters.find(n) != std::string_view::npos) return one(static_cast<unsigned char>(n));
    if (context == ClassContext::Inside && kClassSetPunctuators.find(n) != std::string_view::npos) {
      return one(static_cast<unsigned char>(n));
    }
    if (is_digit(n)) return Error{kErrorBackreference};
    // Any other escape of a letter or sign is a syntax error with the flag.
    return Error{kErrorRegexp};
  }

  // "\uXXXX" (a surrogate pair of two of them is one code point) and
  // "\u{X...}", with at_ on the "u".
  Result<char32_t> unicode_escape() {
    if (next_is("{")) {
      const std::size_t close = source_.find('}', at_ + 2);
      const std::size_t digits = close == std::string_view::npos ? 0 : close - (at_ + 2);
      if (digits == 0 || digits > 6 || !hex_digits_at(source_, at_ + 2, digits)) return Error{kErrorRegexp};
      const char32_t code_point = hex_value(source_.substr(at_ + 2, digits));
      if (code_point > kMaxCodePoint) return Error{kErrorRegexp};
      at_ = close;
      return code_point;
    }
    if (!hex_digits_at(source_, at_ + 1, 4)) return Error{kErrorRegexp};
    char32_t code_point = hex_value(source_.substr(at_ + 1, 4));
    at_ += 4;
    const bool high_surrogate = code_point >= kFirstSurrogate && code_point <= 0xDBFF;
    if (high_surrogate && source_.substr(at_ + 1).starts_with("\\u") && hex_digits_at(source_, at_ + 3, 4)) {
      const char32_t low = hex_value(source_.substr(at_ + 3, 4));
      if (low >= 0xDC00 && low <= kLastSurrogate) {
        code_point = 0x10000 + ((code_point - kFirstSurrogate) << 10) + (low - 0xDC00);
        at_ += 6;
      }
    }
    return code_point;
  }

  // One UTF-8 encoded character at at_; at_ ends on its last byte.
  Result<char32_t> literal_character() {
    const auto lead = static_cast<unsigned char>(source_[at_]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at_ + length > source_.size()) return Error{kErrorRegexp};
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto continuation = static_cast<unsigned char>(source_[at_ + i]);
      if ((continuation & 0xC0) != 0x80) return Error{kErrorRegexp};
      code_point = (code_point << 6) | (continuation & 0x3F);
    }
    at_ += length - 1;
    return code_point;
  }

  // An operand of a class: a nested class, an escape or a character.
  Result<ClassAtom> class_operand() {
    const char c = source_[at_];
    if (c == '[') {
      auto set = character_class();
      if (!set) return set.error();
      return ClassAtom{std::move(*set), std::nullopt};
    }
    if (c == '\\') return class_escape(ClassContext::Inside);
    if (kClassSetSyntaxCharacters.find(c) != std::string_view::npos || c == '-' || c == ']') {
      return Error{kErrorRegexp};
    }
    auto code_point = literal_character();
    if (!code_point) return code_point.error();
    return ClassAtom{{{*code_point, *code_point}}, *code_point};
  }

  // An operand, or a range "a-z" of two characters.
  Result<Ranges> class_union_item() {
    auto first = class_operand();
    if (!first) return first.error();
    if (!first->character || !next_is("-") || next_is("--")) return std::move(first->set);
    at_ += 2;
    if (at_ >= source_.size()) return Error{kErrorRegexp};
    auto last = class_operand();
    if (!last) return last.error();
    if (!last->character || *last->character < *first->character) return Error{kErrorRegexp};
    return Ranges{{*first->character, *last->character}};
  }

  // https://tc39.es/ecma262/#prod-ClassSetExpression: a class from the "["
  // at at_ to its "]", where at_ ends.
  Result<Ranges> character_class() {
    if (++class_depth_ > kMaxClassNesting) return Error{kErrorClassNesting};
    auto set = class_contents();
    --class_depth_;
    return set;
  }

  Result<Ranges> class_contents() {
    ++at_;
    const bool negated = here_is("^");
    if (negated) ++at_;
    Ranges set;
    if (here_is("]")) return negated ? complement(set) : set;
    auto first = class_union_item();
    if (!first) return first.error();
    set = std::move(*first);
    ++at_;
    // A class is a union, or one chain of intersections or subtractions.
    const std::string_view chain = here_is("&&") ? "&&" : here_is("--") ? "--" : "";
    while (at_ < source_.size() && source_[at_] != ']') {
      if (!chain.empty()) {
        if (!here_is(chain)) return Error{kErrorRegexp};
        at_ += 2;
        if (at_ >= source_.size()) return Error{kErrorRegexp};
        auto operand = class_operand();
        if (!operand) return operand.error();
        set = chain == "&&" ? intersected(set, operand->set) : subtracted(set, operand->set);
      } else {
        // A doubled sign is reserved with the flag.
        if (here_is("&&") || here_is("--")) return Error{kErrorRegexp};
        auto item = class_union_item();
        if (!item) return item.error();
        set = united(std::move(set), *item);
      }
      ++at_;
    }
    if (at_ >= source_.size()) return Error{kErrorRegexp};
    return negated ? complement(set) : set;
  }

  std::string_view source_;
  std::string out_;
  std::size_t at_ = 0;
  std::size_t class_depth_ = 0;
};

}  // namespace

Result<std::string> linear_time_regexp(std::string_view ecmascript) { return Rewriter(ecmascript).run(); }

}  // namespace quorin::url_pattern
