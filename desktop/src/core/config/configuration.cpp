/*
 * Builds the shell's configuration and its package record. make_configuration canonicalises the
 * platform domain and fills in the fixed product constants, but it takes the version string as
 * given. make_package_record then parses that version as a semantic version, so a malformed
 * version only shows up there. Parsing first splits off "+" build metadata, then "-" pre-release,
 * then reads exactly three dot-separated numbers.
 */
#include "core/config/configuration.hpp"

#include <charconv>

#include "core/config/platform_domain.hpp"

namespace quorin {
namespace {

// Accepts non-empty dot-separated ASCII identifiers with no empty part: "rc.1" and "build-7" pass,
// while "rc..1", ".a" and "a." fail.
bool is_identifier_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         c == '-' || c == '.';
    if (!allowed) return false;
  }
  return text.front() != '.' && text.back() != '.' && text.find("..") == std::string_view::npos;
}

Result<std::uint64_t> parse_numeric_part(std::string_view part, std::string_view whole) {
  std::uint64_t value = 0;
  // A leading zero is refused ("01" fails, "0" passes). from_chars also refuses signs, stray
  // characters and values above 2^64 - 1.
  const bool leading_zero = part.size() > 1 && part.front() == '0';
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || leading_zero || error != std::errc() || end != part.data() + part.size()) {
    return Error{"invalid version number in \"" + std::string(whole) + "\""};
  }
  return value;
}

}  // namespace

std::string Configuration::connect_page_url() const { return "https://connect." + platform_domain + "/"; }

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // The "+" is split off first so that a hyphen inside build metadata is not taken as the
  // pre-release. For example "1.2.3-rc.1+build-7" gives metadata "build-7" and pre-release "rc.1".
  // The first "-" left then starts the pre-release, so "1.2.3-a-b" has pre-release "a-b".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!is_identifier_text(version.build_metadata)) return Error{"invalid build metadata in \"" + std::string(text) + "\""};
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!is_identifier_text(version.pre_release)) return Error{"invalid pre-release in \"" + std::string(text) + "\""};
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int index = 0; index < 3; ++index) {
    const auto dot = core.find('.');
    const bool last = index == 2;
    if (last != (dot == std::string_view::npos)) return Error{"expected three version numbers in \"" + std::string(text) + "\""};
    auto number = parse_numeric_part(core.substr(0, dot), text);
    if (!number) return number.error();
    *fields[index] = *number;
    // After the third number nothing remains to read, so core is emptied rather than sliced past a
    // dot that does not exist.
    core = last ? std::string_view() : core.substr(dot + 1);
  }
  return version;
}

Result<Configuration> make_configuration(std::string_view platform_domain, std::string_view version) {
  auto domain = canonical_platform_domain(platform_domain);
  if (!domain) return domain.error();
  return Configuration{
      .product_name = std::string(config::kProductName),
      .version = std::string(version),
      .identifier = std::string(config::kIdentifier),
      .platform_domain = std::move(domain).value(),
  };
}

Result<PackageRecord> make_package_record(const Configuration& configuration) {
  // An invalid version in the configuration surfaces here as the parser's error text, such as
  // "expected three version numbers in ...".
  auto version = parse_semantic_version(configuration.version);
  if (!version) return version.error();
  return PackageRecord{
      .name = configuration.product_name,
      .version = *version,
      .authors = std::string(config::kPackageAuthors),
      .description = std::string(config::kPackageDescription),
      .package_name = std::string(config::kPackageName),
  };
}

}  // namespace quorin
