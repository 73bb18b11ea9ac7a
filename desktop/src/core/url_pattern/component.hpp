#pragma once
// One compiled component of a URL pattern (WHATWG URL Pattern Standard,
// section 1.2 "The URLPattern class", "component"): its normalised pattern
// string, its regular expression and the names of its groups.
// NOTE: the standard compiles with the ECMAScript "v" flag; std::regex has
// only the plain ECMAScript grammar, so "v"/"u"-only syntax (\p{...}, set
// operations, lookbehind, named groups) is refused and code points above
// ASCII inside a regexp group are not supported.

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/result.hpp"
#include "core/url_pattern/pattern_parser.hpp"

namespace quorin::url_pattern {

struct ComponentResult {
  std::string input;
  // Group name and captured text; nullopt where the group did not take part.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

class Component {
 public:
  // https://urlpattern.spec.whatwg.org/#compile-a-component
  static Result<Component> compile(std::string_view input, const EncodingCallback& encoding_callback,
                                   const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  // Whether `input` matches the whole component.
  bool test(std::string_view input) const;
  // The match with its groups, or nullopt.
  std::optional<ComponentResult> exec(std::string_view input) const;

 private:
  // A component made only of fixed text and "*" is matched without the regex:
  // literal pieces with wildcards between them, as a glob.
  struct Glob {
    std::vector<std::string> literals;  // literals.size() == wildcards + 1
  };
  static std::optional<Glob> simple_glob(const std::vector<Part>& parts);
  bool glob_match(std::string_view input) const;

  std::string pattern_string_;
  std::regex regexp_;
  std::vector<std::string> group_names_;
  bool has_regexp_groups_ = false;
  IgnoreCase ignore_case_ = IgnoreCase::No;
  std::optional<Glob> glob_;
};

}  // namespace quorin::url_pattern
