// Runs the web-platform-tests URL Pattern data (urlpatterntestdata.json) the
// way wpt's harness does: construct, compare the component pattern strings
// (with the harness's defaults for components the entry leaves out), then
// test() and exec() with the inputs. Entries we do not support are skipped
// with a reason; every other failure fails the test.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/url/url.hpp"
#include "core/url_pattern/url_pattern.hpp"

namespace quorin::url_pattern {
namespace {

using nlohmann::json;

constexpr char kDataFile[] = QUORIN_SHARED_TESTDATA_DIR "/urlpatterntestdata.json";
const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                   "port",     "pathname", "search",   "hash"};

// Entries we knowingly do not pass, keyed by the entry's pattern and inputs as
// JSON, with the reason.
const std::map<std::string, std::string>& skip_list() {
  static const std::string kNoInputs =
      "no inputs: wpt's harness spreads the missing inputs into test() and throws before "
      "matching, and the expected pattern strings (the raw hostname, port \"\") are not what "
      "the standard's processing of an init gives";
  static const std::map<std::string, std::string> skips = {
      {R"x(Pattern: [{"hostname":"bad#hostname"}] Inputs: undefined)x", kNoInputs},
      {R"x(Pattern: [{"hostname":"bad%hostname"}] Inputs: undefined)x", kNoInputs},
      {R"x(Pattern: [{"hostname":"bad/hostname"}] Inputs: undefined)x", kNoInputs},
      {R"x(Pattern: [{"hostname":"bad\nhostname"}] Inputs: undefined)x", kNoInputs},
      {R"x(Pattern: [{"hostname":"bad\rhostname"}] Inputs: undefined)x", kNoInputs},
      {R"x(Pattern: [{"hostname":"bad\thostname"}] Inputs: undefined)x", kNoInputs},
  };
  return skips;
}

std::string entry_key(const json& entry) {
  return "Pattern: " + entry["pattern"].dump() + " Inputs: " + (entry.contains("inputs") ? entry["inputs"].dump() : "undefined");
}

UrlPatternInit init_of(const json& object) {
  UrlPatternInit init;
  auto field = [&](const char* key, std::optional<std::string>& target) {
    if (object.contains(key)) target = object[key].get<std::string>();
  };
  field("protocol", init.protocol);
  field("username", init.username);
  field("password", init.password);
  field("hostname", init.hostname);
  field("port", init.port);
  field("pathname", init.pathname);
  field("search", init.search);
  field("hash", init.hash);
  field("baseURL", init.base_url);
  return init;
}

UrlPatternInput input_of(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return init_of(value);
}

// new URLPattern(...entry.pattern), with WebIDL's choice between
// (input, baseURL, options) and (input, options).
Result<UrlPattern> construct(const json& args) {
  if (args.empty()) return UrlPattern::create(UrlPatternInit{});
  const UrlPatternInput input = input_of(args[0]);
  std::optional<std::string> base;
  UrlPatternOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_string() && i == 1) {
      base = args[i].get<std::string>();
    } else if (args[i].is_object() && i == args.size() - 1) {
      if (args[i].value("ignoreCase", false)) options.ignore_case = IgnoreCase::Yes;
    } else {
      // An options object before the base URL is read as the base URL's text.
      return Error{"invalid constructor arguments"};
    }
  }
  return UrlPattern::create(input, base ? std::optional<std::string_view>(*base) : std::nullopt, options);
}

const std::string& pattern_component(const UrlPattern& pattern, std::string_view name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

const ComponentResult& result_component(const UrlPatternResult& result, std::string_view name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

bool in_list(const json& entry, const char* list, std::string_view component) {
  if (!entry.contains(list)) return false;
  for (const auto& item : entry[list]) {
    if (item.get<std::string>() == component) return true;
  }
  return false;
}

// The harness's expected pattern string for a component the entry leaves out.
std::string default_expected_pattern(const json& entry, std::string_view component) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  const json& args = entry["pattern"];
  std::optional<url::Url> base;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    base = *url::parse(args[0]["baseURL"].get<std::string>());
  } else if (args.size() > 1 && args[1].is_string()) {
    base = *url::parse(args[1].get<std::string>());
  }
  if (in_list(entry, "exactly_empty_components", component)) return "";
  const bool init = !args.empty() && args[0].is_object();
  if (init && args[0].contains(component) && !args[0][std::string(component)].get<std::string>().empty()) {
    return args[0][std::string(component)].get<std::string>();
  }
  if (init) {
    for (const auto& before : earlier.find(component)->second) {
      if (args[0].contains(before)) return "*";
    }
  }
  if (base && component != "username" && component != "password") {
    if (component == "protocol") return base->scheme;
    if (component == "hostname") return base->host.value_or("");
    if (component == "port") return base->port ? std::to_string(*base->port) : "";
    if (component == "pathname") return base->path;
    if (component == "search") return base->query.value_or("");
    if (component == "hash") return base->fragment.value_or("");
  }
  return "*";
}

std::optional<UrlPatternInput> match_input(const json& inputs, std::optional<std::string>& base) {
  if (inputs.empty()) return UrlPatternInput(UrlPatternInit{});
  if (inputs.size() > 1) base = inputs[1].get<std::string>();
  return input_of(inputs[0]);
}

// Runs one entry; returns the failure messages (empty when it passes).
std::vector<std::string> run_entry(const json& entry) {
  std::vector<std::string> failures;
  auto fail = [&](const std::string& what) { failures.push_back(what); };
  const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  auto pattern = construct(entry["pattern"]);
  if (expect_error) {
    if (pattern.ok()) fail("construction succeeded, expected an error");
    return failures;
  }
  if (!pattern.ok()) {
    fail("construction failed: " + pattern.error().text);
    return failures;
  }
  // The compiled pattern strings.
  const json expected_obj = entry.value("expected_obj", json::object());
  for (const char* component : kComponents) {
    const std::string expected = expected_obj.contains(component)
                                     ? expected_obj[component].get<std::string>()
                                     : default_expected_pattern(entry, component);
    const std::string& actual = pattern_component(*pattern, component);
    if (actual != expected) fail(std::string(component) + " pattern \"" + actual + "\", expected \"" + expected + "\"");
  }
  if (!entry.contains("expected_match")) return failures;
  const json& expected_match = entry["expected_match"];
  std::optional<std::string> base;
  const auto input = match_input(entry["inputs"], base);
  const auto base_view = base ? std::optional<std::string_view>(*base) : std::nullopt;
  auto tested = pattern->test(*input, base_view);
  auto executed = pattern->exec(*input, base_view);
  if (expected_match == "error") {
    if (tested.ok() || executed.ok()) fail("matching succeeded, expected an error");
    return failures;
  }
  if (!tested.ok() || !executed.ok()) {
    fail("matching failed with an error");
    return failures;
  }
  if (*tested != !expected_match.is_null()) fail("test() gave " + std::to_string(*tested));
  if (expected_match.is_null()) {
    if (executed->has_value()) fail("exec() matched, expected null");
    return failures;
  }
  if (!executed->has_value()) {
    fail("exec() gave null");
    return failures;
  }
  const UrlPatternResult& result = **executed;
  // result.inputs
  const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : entry["inputs"];
  if (result.inputs.size() != expected_inputs.size()) fail("result inputs size");
  for (std::size_t i = 0; i < std::min(result.inputs.size(), expected_inputs.size()); ++i) {
    const UrlPatternInput expected_input = input_of(expected_inputs[i]);
    if (!(result.inputs[i] == expected_input)) fail("result input " + std::to_string(i));
  }
  // Each component's input and groups.
  for (const char* component : kComponents) {
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(component)) {
      const json& c = expected_match[component];
      expected_input = c["input"].get<std::string>();
      for (const auto& [name, value] : c["groups"].items()) {
        expected_groups[name] = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
      }
    } else if (!in_list(entry, "exactly_empty_components", component)) {
      expected_groups["0"] = "";
    }
    const ComponentResult& actual = result_component(result, component);
    std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(), actual.groups.end());
    if (actual.input != expected_input) fail(std::string(component) + " input \"" + actual.input + "\"");
    if (actual_groups != expected_groups) fail(std::string(component) + " groups differ");
  }
  return failures;
}

TEST(UrlPatternConformance, WebPlatformTestsData) {
  std::ifstream file(kDataFile);
  ASSERT_TRUE(file.good()) << kDataFile;
  const json data = json::parse(file);
  ASSERT_TRUE(data.is_array());
  std::size_t passed = 0, skipped = 0, failed = 0;
  std::set<std::string> seen_skips;
  for (const json& entry : data) {
    const std::string key = entry_key(entry);
    auto skip = skip_list().find(key);
    if (skip != skip_list().end()) {
      ++skipped;
      seen_skips.insert(key);
      continue;
    }
    const auto failures = run_entry(entry);
    if (failures.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::string message;
    for (const auto& f : failures) message += "\n  " + f;
    ADD_FAILURE() << key << message;
  }
  // A skip that no longer matches an entry would hide nothing; flag it.
  for (const auto& [key, reason] : skip_list()) {
    EXPECT_TRUE(seen_skips.count(key)) << "stale skip entry: " << key;
  }
  std::cout << "URL Pattern conformance: " << passed << " passed, " << skipped << " skipped, "
            << failed << " failed\n";
  RecordProperty("passed", static_cast<int>(passed));
  RecordProperty("skipped", static_cast<int>(skipped));
  RecordProperty("failed", static_cast<int>(failed));
}

}  // namespace
}  // namespace quorin::url_pattern
