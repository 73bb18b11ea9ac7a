#pragma once
// Pattern strings (WHATWG URL Pattern Standard, section 2 "Pattern strings"):
// parsing into a part list, and generating the regular expression and the
// normalised pattern string from it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace quorin::url_pattern {

enum class IgnoreCase { No, Yes };

// https://urlpattern.spec.whatwg.org/#options
struct PatternOptions {
  std::string delimiter_code_point;  // "" or one code point
  std::string prefix_code_point;     // "" or one code point
  IgnoreCase ignore_case = IgnoreCase::No;
};

PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
  PartType type = PartType::FixedText;
  std::string value;
  PartModifier modifier = PartModifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Canonicalises fixed text of one component; fails when the text is invalid there.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encoding_callback);

struct RegexpAndNames {
  std::string regexp;
  std::vector<std::string> names;
};
RegexpAndNames generate_regexp_and_name_list(const std::vector<Part>& parts,
                                             const PatternOptions& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);
// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

// ".*": the regular expression behind "*".
inline constexpr char kFullWildcardRegexp[] = ".*";

}  // namespace quorin::url_pattern
