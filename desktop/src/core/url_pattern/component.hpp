#pragma once
// One compiled component of a URL pattern (WHATWG URL Pattern Standard,
// section 1.2 "The URLPattern class", "component"): its normalised pattern
// string, its regular expression and the names of its groups.
// NOTE: the regular expression runs on a linear-time engine (RE2), so no
// pattern and no input can make a match take exponential time or a stack
// proportional to the input. Expressions that only a backtracking engine can
// run (lookaround, backreferences) are refused, and so are the "v" flag's
// class set operations.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/result.hpp"
#include "core/url_pattern/pattern_parser.hpp"

namespace re2 {
class RE2;
}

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

  // Whether `input` matches the whole component. Allocates nothing once the
  // engine has seen a few inputs.
  bool test(std::string_view input) const;
  // The match with its groups, or nullopt.
  std::optional<ComponentResult> exec(std::string_view input) const;

 private:
  struct Group {
    std::string name;
    // A group made optional by "?" without prefix or suffix: ECMAScript does
    // not let such a group match the empty string, it stays undefined.
    bool optional_without_affixes = false;
  };

  std::string pattern_string_;
  // Shared, immutable once compiled: the engine may be used from any thread.
  std::shared_ptr<const re2::RE2> regexp_;
  std::vector<Group> groups_;
  bool has_regexp_groups_ = false;
};

}  // namespace quorin::url_pattern
