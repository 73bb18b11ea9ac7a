/*
 * Tests make_configuration, which builds a Configuration from a platform domain and a version.
 * Also tests make_package_record, which reads that configuration's version as a SemanticVersion,
 * and parse_semantic_version on its own.
 */
#include "core/config/configuration.hpp"

#include <gtest/gtest.h>

namespace quorin {
namespace {

TEST(Configuration, HoldsTheBuiltInValues) {
  auto made = make_configuration("quorin.test", "1.1.5");
  ASSERT_TRUE(made) << made.error().text;
  const Configuration& configuration = *made;
  EXPECT_EQ(configuration.product_name, "澈屿数字云");
  // size() counts bytes: five Chinese characters of three UTF-8 bytes each make 15.
  EXPECT_EQ(configuration.product_name.size(), 15u);
  EXPECT_EQ(configuration.version, "1.1.5");
  EXPECT_EQ(configuration.identifier, "com.quorin.desktop");
  EXPECT_EQ(configuration.identifier.size(), 18u);
  EXPECT_TRUE(configuration.page_global_object);
  // The connect page is the "connect." subdomain of the given domain, over https, with a trailing
  // "/".
  EXPECT_EQ(configuration.connect_page_url(), "https://connect.quorin.test/");
  EXPECT_EQ(config::kWebFilesSource, "../dist");
  EXPECT_EQ(config::kBundleIcon, "icons/icon.ico");
}

TEST(PackageRecord, ReadsTheVersionAsASemanticVersion) {
  auto package = make_package_record(*make_configuration("quorin.test", "1.1.5"));
  ASSERT_TRUE(package) << package.error().text;
  EXPECT_EQ(package->name, "澈屿数字云");
  EXPECT_EQ(package->version, (SemanticVersion{1, 1, 5, "", ""}));
  EXPECT_EQ(package->authors, "QUORIN");
  EXPECT_EQ(package->description, "QUORIN Cloud Desktop");
  EXPECT_EQ(package->package_name, "quorin_desktop");
}

TEST(SemanticVersion, ParsesAndRefuses) {
  struct Case {
    const char* text;
    bool valid;
    SemanticVersion expected;
  };
  // Versions are refused for fewer or more than three numbers, a leading zero, a non-digit, an
  // empty pre-release after "-", or empty text.
  const Case cases[] = {
      {"1.1.5", true, {1, 1, 5, "", ""}},
      {"2.0.0-rc.1", true, {2, 0, 0, "rc.1", ""}},
      {"1.2.3-beta+build.7", true, {1, 2, 3, "beta", "build.7"}},
      {"0.0.0+meta", true, {0, 0, 0, "", "meta"}},
      {"1.2", false, {}},
      {"1.2.3.4", false, {}},
      {"01.2.3", false, {}},
      {"1.x.3", false, {}},
      {"1.2.3-", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_semantic_version(c.text);
    ASSERT_EQ(parsed.ok(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*parsed, c.expected);
    }
  }
}

}  // namespace
}  // namespace quorin
