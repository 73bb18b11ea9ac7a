#include "core/url_pattern/component.hpp"

#include <cctype>

namespace quorin::url_pattern {
namespace {

constexpr char kErrorRegexp[] = "invalid regular expression in pattern";

char fold(char c, IgnoreCase ignore_case) {
  if (ignore_case == IgnoreCase::Yes && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

bool equal_at(std::string_view input, std::size_t at, std::string_view literal, IgnoreCase ignore_case) {
  if (at + literal.size() > input.size()) return false;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (fold(input[at + i], ignore_case) != fold(literal[i], ignore_case)) return false;
  }
  return true;
}

std::size_t find_from(std::string_view input, std::size_t from, std::string_view literal,
                      IgnoreCase ignore_case) {
  for (std::size_t at = from; at + literal.size() <= input.size(); ++at) {
    if (equal_at(input, at, literal, ignore_case)) return at;
  }
  return std::string_view::npos;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool hex_digits_follow(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_hex(s[at + i])) return false;
  }
  return true;
}

// The standard compiles with the "v" flag, under which an escape of an
// ordinary letter ("\m") is a syntax error; std::regex would take it as the
// letter. \p{...} and \k<...> are valid there but std::regex would misread
// them, so they are refused too.
bool escapes_valid_in_unicode_mode(std::string_view regexp) {
  constexpr std::string_view kClassEscapes = "dDwWsSbBfnrtv0123456789";
  constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|/";
  bool in_class = false;
  for (std::size_t i = 0; i < regexp.size(); ++i) {
    const char c = regexp[i];
    if (c == '[') in_class = true;
    if (c == ']') in_class = false;
    if (c != '\\') continue;
    if (i + 1 >= regexp.size()) return false;
    const char n = regexp[++i];
    if (kClassEscapes.find(n) != std::string_view::npos) continue;
    if (kSyntaxCharacters.find(n) != std::string_view::npos) continue;
    if (n == '-' && in_class) continue;
    if (n == 'c' && i + 1 < regexp.size() && std::isalpha(static_cast<unsigned char>(regexp[i + 1]))) continue;
    if (n == 'x' && hex_digits_follow(regexp, i + 1, 2)) continue;
    if (n == 'u' && hex_digits_follow(regexp, i + 1, 4)) continue;
    return false;
  }
  return true;
}

}  // namespace

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encoding_callback,
                                     const PatternOptions& options) {
  // 1. Let part list be the result of running parse a pattern string.
  auto parts = parse_pattern_string(input, options, encoding_callback);
  if (!parts) return parts.error();
  // 2. Generate the regular expression and the name list.
  auto [regexp_string, names] = generate_regexp_and_name_list(*parts, options);
  for (const Part& part : *parts) {
    if (part.type == PartType::Regexp && !escapes_valid_in_unicode_mode(part.value)) {
      return Error{kErrorRegexp};
    }
  }
  Component component;
  // 3-6. Compile the regular expression.
  auto flags = std::regex::ECMAScript;
  if (options.ignore_case == IgnoreCase::Yes) flags |= std::regex::icase;
  try {
    component.regexp_ = std::regex(regexp_string, flags);
  } catch (const std::regex_error&) {
    return Error{kErrorRegexp};
  }
  // 7-8. The pattern string and whether the pattern has regexp groups.
  component.pattern_string_ = generate_pattern_string(*parts, options);
  component.group_names_ = std::move(names);
  for (const Part& part : *parts) {
    if (part.type == PartType::Regexp) component.has_regexp_groups_ = true;
  }
  component.ignore_case_ = options.ignore_case;
  component.glob_ = simple_glob(*parts);
  return component;
}

std::optional<Component::Glob> Component::simple_glob(const std::vector<Part>& parts) {
  Glob glob;
  glob.literals.emplace_back();
  for (const Part& part : parts) {
    if (part.modifier != PartModifier::None) return std::nullopt;
    if (part.type == PartType::FixedText) {
      glob.literals.back() += part.value;
    } else if (part.type == PartType::FullWildcard) {
      glob.literals.back() += part.prefix;
      glob.literals.push_back(part.suffix);
    } else {
      return std::nullopt;
    }
  }
  return glob;
}

bool Component::glob_match(std::string_view input) const {
  const auto& literals = glob_->literals;
  const std::string& first = literals.front();
  if (literals.size() == 1) return input.size() == first.size() && equal_at(input, 0, first, ignore_case_);
  const std::string& last = literals.back();
  if (input.size() < first.size() + last.size()) return false;
  if (!equal_at(input, 0, first, ignore_case_)) return false;
  if (!equal_at(input, input.size() - last.size(), last, ignore_case_)) return false;
  // Middle literals, leftmost first, within what the prefix and suffix leave.
  const std::string_view middle = input.substr(0, input.size() - last.size());
  std::size_t at = first.size();
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    at = find_from(middle, at, literals[i], ignore_case_);
    if (at == std::string_view::npos) return false;
    at += literals[i].size();
  }
  return true;
}

bool Component::test(std::string_view input) const {
  if (glob_) return glob_match(input);
  return std::regex_match(input.begin(), input.end(), regexp_);
}

std::optional<ComponentResult> Component::exec(std::string_view input) const {
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(input.begin(), input.end(), match, regexp_)) return std::nullopt;
  // https://urlpattern.spec.whatwg.org/#create-a-component-match-result
  ComponentResult result{std::string(input), {}};
  for (std::size_t index = 1; index < match.size(); ++index) {
    std::optional<std::string> value;
    if (match[index].matched) value = match[index].str();
    result.groups.emplace_back(group_names_[index - 1], std::move(value));
  }
  return result;
}

}  // namespace quorin::url_pattern
