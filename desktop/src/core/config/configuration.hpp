#pragma once
// The shell's built-in configuration: every value is compiled into the program.
// Nothing here comes from a file, the command line or the environment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::config {

inline constexpr std::string_view kProductName = "澈屿数字云";
inline constexpr std::string_view kIdentifier = "com.quorin.desktop";
inline constexpr std::string_view kWebFilesSource = "../dist";
inline constexpr std::string_view kBundleIcon = "icons/icon.ico";

inline constexpr std::string_view kPackageAuthors = "QUORIN";
inline constexpr std::string_view kPackageDescription = "QUORIN Cloud Desktop";
inline constexpr std::string_view kPackageName = "quorin_desktop";

}  // namespace quorin::config

namespace quorin {

struct Configuration {
  std::string product_name;
  // The version this program was built as (the project's, "1.1.5").
  std::string version;
  std::string identifier;
  // Canonical: lower-case ASCII, IDNA applied. The page permissions, the
  // update's host test and the connect page all use this one form.
  std::string platform_domain;
  // Every page receives the bridge scripts that define `shellBridge`.
  bool page_global_object = true;

  // "https://connect." + platform domain + "/".
  std::string connect_page_url() const;
};

// A semantic version: numbers separated by ".", an optional pre-release part
// after "-" and optional build metadata after "+" (semver.org 2.0.0).
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;

  bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageRecord {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Canonicalises the platform domain once; fails when it is not a plain DNS name.
Result<Configuration> make_configuration(std::string_view platform_domain, std::string_view version);
Result<PackageRecord> make_package_record(const Configuration& configuration);

}  // namespace quorin
