/*
 * Turns one component's pattern string into a list of parts, then derives from that list both the
 * anchored regular expression with its group name list and a canonical pattern string. A part is
 * fixed text, or a named or numbered segment wildcard, full wildcard or regexp, each with a
 * prefix, suffix and modifier. PatternParser walks the strict token list once. It buffers adjacent
 * fixed text in pending_fixed_value_ and flushes it as a single encoded part whenever a non-text
 * part or the end arrives. Both generators read only the parts and the same options, so their
 * capture groups line up one to one with the non-fixed parts, in order.
 */
#include "core/url_pattern/pattern_parser.hpp"

#include <optional>

#include "core/url_pattern/tokenizer.hpp"

namespace quorin::url_pattern {
namespace {

constexpr char kErrorPattern[] = "invalid pattern";
constexpr char kErrorDuplicateName[] = "duplicate group name in pattern";

// The final return covers values outside the enum.
std::string modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::ZeroOrMore: return "*";
    case PartModifier::Optional: return "?";
    case PartModifier::OneOrMore: return "+";
    case PartModifier::None: return "";
  }
  return "";
}

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string segment_wildcard_regexp(const PatternOptions& options) {
  // With delimiter "/" this gives [^\/]+?, a lazy run of one or more chars that stays within one
  // segment.
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  // Options and callback are held by reference and must outlive the parser. The segment wildcard
  // regexp is computed once so add_part can recognise a regexp that equals it.
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encoding_callback)
      : tokens_(std::move(tokens)), options_(options), encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(segment_wildcard_regexp(options)) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
  Result<std::vector<Part>> run() {
    // 5. While parser's index is less than parser's token list's size:
    while (index_ < tokens_.size()) {
      // 5.1-5.3. A name or regexp, optionally after one char used as prefix.
      const Token* char_token = try_consume(TokenType::Char);
      const Token* name_token = try_consume(TokenType::Name);
      // A "*" counts as a wildcard only when no name precedes it; after a name, as in ":path*", it
      // is left to be the modifier.
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? char_token->value : "";
        // Only the options' prefix code point binds to the part as its prefix; any other char
        // becomes fixed text. With pathname options "/:id" gets prefix "/", while "-:id" yields
        // fixed "-" before an unprefixed part.
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        // Flushed before the part is added so the fixed text keeps its place in parts_.
        if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r.error();
        const Token* modifier_token = try_consume_modifier();
        if (auto r = add_part(prefix, name_token, regexp_or_wildcard, "", modifier_token); !r) {
          return r.error();
        }
        continue;
      }
      // 5.5-5.7. Fixed text accumulates.
      const Token* fixed_token = char_token ? char_token : try_consume(TokenType::EscapedChar);
      if (fixed_token) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      // 5.8-5.9. A group "{...}".
      if (try_consume(TokenType::Open)) {
        // Inside "{...}" all leading text is the prefix and all text after the name or regexp is
        // the suffix, whatever the prefix code point. E.g. "{/:id.json}?" gives prefix "/", name
        // "id", suffix ".json" and an Optional modifier.
        const std::string prefix = consume_text();
        const Token* group_name = try_consume(TokenType::Name);
        const Token* group_regexp = try_consume_regexp_or_wildcard(group_name);
        const std::string suffix = consume_text();
        // An unclosed group, or any other token where "}" should be, such as a nested "{", fails.
        if (!try_consume(TokenType::Close)) return Error{kErrorPattern};
        const Token* modifier_token = try_consume_modifier();
        if (auto r = add_part(prefix, group_name, group_regexp, suffix, modifier_token); !r) {
          return r.error();
        }
        continue;
      }
      // 5.10-5.11. Anything else must be the end.
      if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r.error();
      // No branch above took this token, so anything but End, such as a stray "}" or a "?" after
      // plain text, is an error; consuming End ends the loop.
      if (!try_consume(TokenType::End)) return Error{kErrorPattern};
    }
    return std::move(parts_);
  }

 private:
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_consume(TokenType type) {
    // Returns a pointer into tokens_; it stays valid for the parser's life because the list is
    // never changed after construction.
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::OtherModifier)) return token;
    return try_consume(TokenType::Asterisk);
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::Regexp);
    if (!name_token && !token) token = try_consume(TokenType::Asterisk);
    return token;
  }

  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    // Gathers the run of plain and escaped chars and stops at the first other token; returns ""
    // when there are none.
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::Char);
      if (!token) token = try_consume(TokenType::EscapedChar);
      if (!token) return result;
      result += token->value;
    }
  }

  // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
  Result<void> maybe_add_part_from_pending_fixed_value() {
    // 1. If parser's pending fixed value is the empty string, then return.
    if (pending_fixed_value_.empty()) return success();
    // 2. Let encoded value be the result of running parser's encoding callback.
    auto encoded = encoding_callback_(pending_fixed_value_);
    // On failure the error ends the whole parse.
    if (!encoded) return encoded.error();
    // 3-5. Append a fixed-text part.
    pending_fixed_value_.clear();
    parts_.push_back(Part{PartType::FixedText, std::move(*encoded), PartModifier::None, "", "", ""});
    return success();
  }

  static PartModifier modifier_of(const Token* modifier_token) {
    if (!modifier_token) return PartModifier::None;
    if (modifier_token->value == "?") return PartModifier::Optional;
    if (modifier_token->value == "*") return PartModifier::ZeroOrMore;
    // Any modifier value other than "?" and "*" is taken as "+".
    return PartModifier::OneOrMore;
  }

  // https://urlpattern.spec.whatwg.org/#add-a-part
  Result<void> add_part(const std::string& prefix, const Token* name_token,
                        const Token* regexp_or_wildcard, const std::string& suffix,
                        const Token* modifier_token) {
    // 1-2. The modifier.
    const PartModifier modifier = modifier_of(modifier_token);
    // 3. A group of plain text without modifier is just more fixed text.
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::None) {
      // Only the prefix can be non-empty here: the group's first consume_text took all of the
      // text, so with no name or regexp the suffix is empty. "{abc}" thus reads like "abc".
      pending_fixed_value_ += prefix;
      return success();
    }
    // 4. Run maybe add a part from the pending fixed value.
    if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r;
    // 5. Fixed text with a modifier.
    if (!name_token && !regexp_or_wildcard) {
      // An empty group with a modifier, as in "{}?", adds nothing.
      if (prefix.empty()) return success();
      auto encoded = encoding_callback_(prefix);
      if (!encoded) return encoded.error();
      // E.g. "{abc}?" gives optional fixed text "abc".
      parts_.push_back(Part{PartType::FixedText, std::move(*encoded), modifier, "", "", ""});
      return success();
    }
    // 6-9. The regular expression value.
    std::string regexp_value;
    // A name alone, as in ":id", means a segment wildcard.
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard->type == TokenType::Asterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    // 10-12. The part's type.
    PartType type = PartType::Regexp;
    // Because strings are compared, an explicit regexp equal to the segment wildcard also becomes
    // a SegmentWildcard. Wildcard values are cleared because both generators rebuild them from the
    // options.
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }
    // 13-15. The name: given, or the next number.
    std::string name;
    if (name_token) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // 16. If the result of running is a duplicate name given parser and name is true, then throw a TypeError.
    for (const Part& part : parts_) {
      // A linear scan over the earlier parts; e.g. "/:a/:a" fails here.
      if (part.name == name) return Error{kErrorDuplicateName};
    }
    // 17-18. Encode the prefix and suffix.
    auto encoded_prefix = encoding_callback_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    auto encoded_suffix = encoding_callback_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    // 19-20. Append the part.
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return success();
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encoding_callback_;
  std::string segment_wildcard_regexp_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  // Advances only when an unnamed part receives a number.
  std::size_t next_numeric_name_ = 0;
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char32_t first_code_point(std::string_view s) {
  std::size_t length = 0;
  // Decodes the code point at offset 0 and ignores its length; callers pass non-empty strings.
  return decode_code_point(s, 0, length);
}

char32_t last_code_point(std::string_view s) {
  // Needs a non-empty string, since size()-1 would wrap. It steps back over UTF-8 continuation
  // bytes (10xxxxxx) to the lead byte; e.g. for "é" (C3 A9) it moves from offset 1 to 0.
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t length = 0;
  return decode_code_point(s, start, length);
}

}  // namespace

// Presets per component kind: empty strings except "." for hostnames and "/" in both code points
// for pathnames, so "/" can act as a pathname prefix.
PatternOptions default_options() { return PatternOptions{"", "", IgnoreCase::No}; }
PatternOptions hostname_options() { return PatternOptions{".", "", IgnoreCase::No}; }
PatternOptions pathname_options() { return PatternOptions{"/", "/", IgnoreCase::No}; }

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encoding_callback) {
  // 2. Set parser's token list to the result of running tokenize given input and "strict".
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return tokens.error();
  // The parser takes over the token list.
  return PatternParser(std::move(*tokens), options, encoding_callback).run();
}

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
RegexpAndNames generate_regexp_and_name_list(const std::vector<Part>& parts,
                                             const PatternOptions& options) {
  // 1-2. Let result be "^" and name list a new list.
  RegexpAndNames out{"^", {}};
  std::string& result = out.regexp;
  // 3. For each part of part list:
  for (const Part& part : parts) {
    const std::string modifier = modifier_to_string(part.modifier);
    // 3.1. Fixed text.
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        // Fixed text gets no capturing group, which keeps groups aligned with the name list; with
        // a modifier it is wrapped non-capturing, e.g. optional "abc" becomes (?:abc)?.
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
      }
      continue;
    }
    // 3.3. Append part's name to name list.
    out.names.push_back(part.name);
    // 3.4-3.6. The regular expression value.
    std::string regexp_value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      // Wildcards get their regexp rebuilt here, since add_part cleared their value.
      regexp_value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    // A part matched at most once captures that one match; "*" and "+" capture the whole
    // repetition in a single group.
    const bool single = part.modifier == PartModifier::None || part.modifier == PartModifier::Optional;
    // 3.7. Without prefix and suffix.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        // With pathname options ":id?" gives ([^\/]+?)?, and ":id+" gives ((?:[^\/]+?)+).
        result += "(" + regexp_value + ")" + modifier;
      } else {
        result += "((?:" + regexp_value + ")" + modifier + ")";
      }
      continue;
    }
    // 3.8. With prefix or suffix, at most once.
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      // E.g. "/:id?" with pathname options gives (?:\/([^\/]+?))?, with the prefix outside the
      // capture.
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
      continue;
    }
    // 3.9-3.17. Repeated, with the suffix and prefix between repetitions.
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" +
              regexp_value + "))*)" + suffix + ")";
    if (part.modifier == PartModifier::ZeroOrMore) result += "?";
  }
  // 4. Append "$" to the end of result.
  result += "$";
  return out;
}

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    const std::string modifier = modifier_to_string(part.modifier);
    // 4.4. Fixed text.
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}" + modifier;
      }
      continue;
    }
    // 4.5. Let custom name be true if part's name[0] is not an ASCII digit.
    const bool custom_name = !is_ascii_digit(part.name[0]);
    // 4.6. Whether the part needs "{...}" around it.
    bool needs_grouping = !part.suffix.empty() ||
                          (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // 4.7. A custom-named segment wildcard followed by text that would extend its name.
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next && next->prefix.empty() && next->suffix.empty()) {
      // A following fixed text that starts with a name char, e.g. "x" after ":id", would read back
      // as ":idx". A following numbered part would lend its "(...)" to id as id's regexp. Both
      // cases force "{:id}".
      if (next->type == PartType::FixedText) {
        needs_grouping = !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = is_ascii_digit(next->name[0]);
      }
    }
    // 4.8. A preceding fixed text that ends in the prefix code point.
    if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        !previous->value.empty() && !options.prefix_code_point.empty() &&
        last_code_point(previous->value) == first_code_point(options.prefix_code_point)) {
      needs_grouping = true;
    }
    // 4.10-4.19. Write the part.
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      // An unnamed segment wildcard is written as its explicit regexp, e.g. ([^\/]+?).
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::FullWildcard) {
      // A bare "*" right after an unmodified, ungrouped non-fixed part, with no prefix between
      // them, would read back as that part's modifier, so the wildcard regexp is written in
      // parentheses instead. A named full wildcard always gets the parenthesised regexp after its
      // name.
      if (!custom_name && (!previous || previous->type == PartType::FixedText ||
                           previous->modifier != PartModifier::None || needs_grouping ||
                           !part.prefix.empty())) {
        result += "*";
      } else {
        result += std::string("(") + kFullWildcardRegexp + ")";
      }
    }
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      // The backslash keeps a suffix that starts with a name char from extending the name: suffix
      // "x" on id is written "{:id\x}".
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    // The modifier follows the closing brace, so it applies to the whole group.
    result += modifier;
  }
  return result;
}

// Works byte by byte: only ASCII pattern syntax chars are escaped, and no byte of a multibyte
// UTF-8 sequence matches them.
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '+': case '*': case '?': case ':': case '{': case '}': case '(': case ')': case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

// Escapes "/" as well, so "/a.b" becomes \/a\.b.
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '.': case '+': case '*': case '?': case '^': case '$': case '{': case '}': case '(':
      case ')': case '[': case ']': case '|': case '/': case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

}  // namespace quorin::url_pattern
