#include "core/url_pattern/component.hpp"

#include <re2/re2.h>

#include "core/url_pattern/regexp_syntax.hpp"

namespace quorin::url_pattern {
namespace {

constexpr char kErrorRegexp[] = "invalid regular expression in pattern";

re2::RE2::Options engine_options(IgnoreCase ignore_case) {
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  options.set_case_sensitive(ignore_case == IgnoreCase::No);
  options.set_log_errors(false);
  return options;
}

// The groups in the order of the name list: one per part that is not fixed text.
std::vector<std::pair<std::string, bool>> groups_of(const std::vector<Part>& parts) {
  std::vector<std::pair<std::string, bool>> groups;
  for (const Part& part : parts) {
    if (part.type == PartType::FixedText) continue;
    groups.emplace_back(part.name, part.modifier == PartModifier::Optional && part.prefix.empty() &&
                                       part.suffix.empty());
  }
  return groups;
}

}  // namespace

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encoding_callback,
                                     const PatternOptions& options) {
  // 1. Let part list be the result of running parse a pattern string.
  auto parts = parse_pattern_string(input, options, encoding_callback);
  if (!parts) return parts.error();
  // 2. Generate the regular expression and the name list.
  auto generated = generate_regexp_and_name_list(*parts, options);
  // 3-6. Compile the regular expression, ignoring case when the options say so.
  auto rewritten = linear_time_regexp(generated.regexp);
  if (!rewritten) return rewritten.error();
  auto regexp = std::make_shared<const re2::RE2>(*rewritten, engine_options(options.ignore_case));
  if (!regexp->ok()) return Error{kErrorRegexp};
  Component component;
  component.regexp_ = std::move(regexp);
  // 7-8. The pattern string and whether the pattern has regexp groups.
  component.pattern_string_ = generate_pattern_string(*parts, options);
  for (auto& [name, optional] : groups_of(*parts)) component.groups_.push_back(Group{std::move(name), optional});
  for (const Part& part : *parts) {
    if (part.type == PartType::Regexp) component.has_regexp_groups_ = true;
  }
  return component;
}

bool Component::test(std::string_view input) const {
  return regexp_->Match(input, 0, input.size(), re2::RE2::ANCHOR_BOTH, nullptr, 0);
}

std::optional<ComponentResult> Component::exec(std::string_view input) const {
  // Group 0 is the whole match. A regular expression of the pattern may hold
  // named groups of its own; like the standard, the names are read against
  // the groups by position.
  const auto submatch_count = static_cast<std::size_t>(regexp_->NumberOfCapturingGroups()) + 1;
  std::vector<re2::StringPiece> submatches(submatch_count);
  if (!regexp_->Match(input, 0, input.size(), re2::RE2::ANCHOR_BOTH, submatches.data(),
                      static_cast<int>(submatches.size()))) {
    return std::nullopt;
  }
  // https://urlpattern.spec.whatwg.org/#create-a-component-match-result
  ComponentResult result{std::string(input), {}};
  for (std::size_t index = 0; index < groups_.size(); ++index) {
    const Group& group = groups_[index];
    std::optional<std::string> value;
    const re2::StringPiece& captured = index + 1 < submatches.size() ? submatches[index + 1] : re2::StringPiece();
    // A group that did not take part has no data.
    if (captured.data() != nullptr && !(group.optional_without_affixes && captured.empty())) {
      value = std::string(captured.data(), captured.size());
    }
    result.groups.emplace_back(group.name, std::move(value));
  }
  return result;
}

}  // namespace quorin::url_pattern
