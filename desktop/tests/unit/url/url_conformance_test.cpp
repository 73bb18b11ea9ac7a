// Runs the web-platform-tests URL data the way wpt's harness does:
// urltestdata.json through the URL constructor (every component, the href and
// the origin, or the failure), and toascii.json as "https://{host}/x" and
// through the host and hostname setters. Cases we knowingly do not pass stand
// in a skip list with their reason; every other failure fails the test.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/url/url.hpp"
#include "core/url/url_record.hpp"

namespace quorin::url {
namespace {

using nlohmann::json;

constexpr char kUrlTestData[] = QUORIN_SHARED_TESTDATA_DIR "/urltestdata.json";
constexpr char kToAsciiData[] = QUORIN_SHARED_TESTDATA_DIR "/toascii.json";

// The data holds lone UTF-16 surrogates ("\uD800"), which a JavaScript
// harness turns into U+FFFD when the string reaches the URL parser as UTF-8.
// The JSON reader refuses them, so they become "\uFFFD" before reading.
std::string replace_lone_surrogates(const std::string& text) {
  auto hex_at = [&](std::size_t at) -> std::optional<unsigned> {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    return static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const auto unit = hex_at(i);
    if (!unit) {  // another escape: copy it whole, so "\\u" stays two characters
      out.append(text, i, 2);
      ++i;
      continue;
    }
    const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
    const bool low = *unit >= 0xDC00 && *unit <= 0xDFFF;
    const auto next = high ? hex_at(i + 6) : std::nullopt;
    if (high && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 11;
    } else if (high || low) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 6);
      i += 5;
    }
  }
  return out;
}

json load_wpt_data(const char* path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

// https://url.spec.whatwg.org/#concept-url-origin, serialised.
std::string serialized_origin(const UrlRecord& url) {
  if (url.scheme == "blob") {
    // The origin of the URL in the path, for http and https only.
    auto path_url = basic_url_parse(serialize_path(url), nullptr);
    if (path_url && (path_url->scheme == "http" || path_url->scheme == "https")) {
      return serialized_origin(*path_url);
    }
    return "null";
  }
  if (!url.is_special() || url.scheme == "file") return "null";
  std::string origin = url.scheme + "://" + url.host.value_or("");
  if (url.port) origin += ":" + std::to_string(*url.port);
  return origin;
}

std::map<std::string, std::string> components_of(const UrlRecord& url) {
  const std::string host = url.host.value_or("");
  const std::string port = url.port ? std::to_string(*url.port) : "";
  return {
      {"href", serialize_url(url)},
      {"origin", serialized_origin(url)},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"host", port.empty() ? host : host + ":" + port},
      {"hostname", host},
      {"port", port},
      {"pathname", serialize_path(url)},
      {"search", url.query && !url.query->empty() ? "?" + *url.query : ""},
      {"hash", url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""},
  };
}

// Prints the totals; a skip that no longer matches a case would hide
// nothing, so it fails the test.
void report(const char* suite, std::size_t passed, std::size_t failed, const std::set<std::string>& seen_skips,
            const std::map<std::string, std::string>& skips) {
  for (const auto& [key, reason] : skips) {
    EXPECT_TRUE(seen_skips.count(key)) << "stale skip entry: " << key;
  }
  std::cout << suite << ": " << passed << " passed, " << seen_skips.size() << " skipped, " << failed
            << " failed\n";
  ::testing::Test::RecordProperty("passed", static_cast<int>(passed));
  ::testing::Test::RecordProperty("skipped", static_cast<int>(seen_skips.size()));
  ::testing::Test::RecordProperty("failed", static_cast<int>(failed));
}

// Runs every case of one data file (its strings are comments), skipping the
// listed ones, and reports the counts.
template <class KeyOf, class RunCase>
void run_suite(const char* suite, const json& data, KeyOf key_of, const std::map<std::string, std::string>& skips,
               RunCase run_case) {
  std::size_t passed = 0, failed = 0;
  std::set<std::string> seen_skips;
  for (const json& entry : data) {
    if (!entry.is_object()) continue;
    const std::string key = key_of(entry);
    if (skips.count(key)) {
      seen_skips.insert(key);
      continue;
    }
    const std::vector<std::string> failures = run_case(entry);
    if (failures.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::string message;
    for (const auto& f : failures) message += "\n  " + f;
    ADD_FAILURE() << key << message;
  }
  report(suite, passed, failed, seen_skips, skips);
}

// Why IDNA cases differ: the data follows UTS #46 of Unicode 15.1 and later,
// while ICU 72 implements it for Unicode 15.0. Each skipped case gives the
// same result in the page engine, which runs on the same ICU.
constexpr char kIgnoreInvalidPunycode[] =
    "an \"xn--\" label that is not valid Punycode: UTS #46 15.1 added IgnoreInvalidPunycode, which the "
    "URL Standard sets; ICU 72 has no such option and refuses the label, as the page engine does";

// urltestdata.json cases we do not pass, keyed by "<input> against <base>".
const std::map<std::string, std::string>& url_skip_list() {
  static const std::map<std::string, std::string> skips = {
      {"http://a.b.c.xn--pokxncvks against null", kIgnoreInvalidPunycode},
      {"http://10.0.0.xn--pokxncvks against null", kIgnoreInvalidPunycode},
      {"http://a.b.c.XN--pokxncvks against null", kIgnoreInvalidPunycode},
      {"http://a.b.c.Xn--pokxncvks against null", kIgnoreInvalidPunycode},
      {"http://10.0.0.XN--pokxncvks against null", kIgnoreInvalidPunycode},
      {"http://10.0.0.xN--pokxncvks against null", kIgnoreInvalidPunycode},
      {"file://xn--/p against null", kIgnoreInvalidPunycode},
      {"https://xn--/ against null", kIgnoreInvalidPunycode},
  };
  return skips;
}

std::string url_case_key(const json& entry) {
  const std::string base = entry["base"].is_null() ? "null" : entry["base"].get<std::string>();
  return entry["input"].get<std::string>() + " against " + base;
}

std::vector<std::string> run_url_case(const json& entry) {
  std::optional<UrlRecord> base;
  if (!entry["base"].is_null()) {
    auto parsed_base = basic_url_parse(entry["base"].get<std::string>(), nullptr);
    if (!parsed_base) return {"the base does not parse"};
    base = std::move(*parsed_base);
  }
  auto parsed = basic_url_parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
  if (entry.value("failure", false)) {
    if (parsed) return {"parses to " + serialize_url(*parsed) + ", expected a failure"};
    return {};
  }
  if (!parsed) return {"fails: " + parsed.error().text};
  std::vector<std::string> failures;
  for (const auto& [name, actual] : components_of(*parsed)) {
    if (!entry.contains(name)) continue;  // older entries have no origin
    const std::string expected = entry[name].get<std::string>();
    if (actual != expected) failures.push_back(name + " \"" + actual + "\", expected \"" + expected + "\"");
  }
  return failures;
}

TEST(UrlConformance, WebPlatformTestsUrlData) {
  const json data = load_wpt_data(kUrlTestData);
  ASSERT_TRUE(data.is_array());
  run_suite("WPT URL data", data, url_case_key, url_skip_list(), run_url_case);
}

constexpr char kDecodedLabelChecked[] =
    "ICU 72 checks the label that the Punycode decodes to (a lone joiner, a bidi rule, U+FFFD) and "
    "refuses it, as the page engine does; the data follows a later UTS #46";
constexpr char kUnicode15Table[] =
    "the code point is disallowed in the UTS #46 table of Unicode 15.0 that ICU 72 carries and valid, "
    "mapped or ignored in the later table the data follows; the page engine refuses it too";
constexpr char kCapitalSharpS[] =
    "ICU 72's table (Unicode 15.0) maps U+1E9E to \"ss\"; Unicode 15.1 maps it to U+00DF in "
    "non-transitional processing. The page engine also gives \"ss\"";

// toascii.json cases we do not pass, keyed by the input host.
const std::map<std::string, std::string>& to_ascii_skip_list() {
  static const std::map<std::string, std::string> skips = {
      {"xn--a", kIgnoreInvalidPunycode},
      {"xn--a.xn--zca", kIgnoreInvalidPunycode},
      {"xn--ls8h=", kIgnoreInvalidPunycode},
      {"xn--0.com", kIgnoreInvalidPunycode},
      {"xn--1ug.example", kDecodedLabelChecked},
      {"xn--a-yoc", kDecodedLabelChecked},
      {"xn--zn7c.com", kDecodedLabelChecked},
      {"look\u180Eout.net", kUnicode15Table},
      {"look\u206Bout.net", kUnicode15Table},
      {"\u04C0.com", kUnicode15Table},
      {"\U0002F868.com", kUnicode15Table},
      {"\u2183.com", kUnicode15Table},
      {"\u1E9E.com", kCapitalSharpS},
      {"\u1E9E.foo.com", kCapitalSharpS},
  };
  return skips;
}

// The host and hostname setters: basic URL parse with a state override on
// "https://x/x"; a value that fails leaves the host as it was.
std::string host_after_setter(const std::string& value, ParserState state) {
  auto url = basic_url_parse("https://x/x", nullptr);
  if (!url) return "(the URL to change does not parse)";
  (void)basic_url_parse_with_override(value, *url, state);
  return url->host.value_or("");
}

std::vector<std::string> run_to_ascii_case(const json& entry) {
  const std::string input = entry["input"].get<std::string>();
  const std::optional<std::string> output =
      entry["output"].is_null() ? std::nullopt : std::optional(entry["output"].get<std::string>());
  std::vector<std::string> failures;
  // As "https://{host}/x" through the URL constructor.
  auto parsed = basic_url_parse("https://" + input + "/x", nullptr);
  if (!output && parsed) failures.push_back("URL parses to " + serialize_url(*parsed) + ", expected a failure");
  if (output && !parsed) failures.push_back("URL fails: " + parsed.error().text);
  if (output && parsed) {
    const auto components = components_of(*parsed);
    if (components.at("host") != *output) failures.push_back("URL host \"" + components.at("host") + "\"");
    if (components.at("hostname") != *output) failures.push_back("URL hostname \"" + components.at("hostname") + "\"");
    if (components.at("pathname") != "/x") failures.push_back("URL pathname \"" + components.at("pathname") + "\"");
    if (components.at("href") != "https://" + *output + "/x") failures.push_back("URL href \"" + components.at("href") + "\"");
  }
  // Through the host and hostname setters; a refused value leaves "x".
  const std::string expected_host = output.value_or("x");
  for (const auto& [name, state] : {std::pair{"host", ParserState::Host}, std::pair{"hostname", ParserState::Hostname}}) {
    const std::string host = host_after_setter(input, state);
    if (host != expected_host) failures.push_back(std::string(name) + " setter gives \"" + host + "\"");
  }
  return failures;
}

TEST(UrlConformance, WebPlatformTestsToAsciiData) {
  const json data = load_wpt_data(kToAsciiData);
  ASSERT_TRUE(data.is_array());
  run_suite("WPT toascii data", data, [](const json& entry) { return entry["input"].get<std::string>(); },
            to_ascii_skip_list(), run_to_ascii_case);
}

}  // namespace
}  // namespace quorin::url
