// The platform domain is canonicalised once, when the configuration is built,
// and every user of it agrees: the page permissions admit the pages and the
// update accepts the addresses of the same domain, in whatever case it was set.

#include "core/config/platform_domain.hpp"

#include <gtest/gtest.h>

#include "core/app_context/app_context.hpp"
#include "core/permissions/operations.hpp"
#include "core/update/update_address.hpp"

namespace quorin {
namespace {

// Builds a whole app context from only a domain and a version, so a test sees how one domain
// setting reaches each of its users.
Result<AppContext> context_for(std::string_view platform_domain) {
  AppContextSources sources;
  sources.platform_domain = platform_domain;
  sources.version = "1.1.5";
  return build_app_context(std::move(sources));
}

// The canonical form is lower case, and a non-ASCII label is turned into its "xn--" form. Anything
// that is not a plain dot-separated host name is refused. That covers leading or trailing dots,
// empty labels, a port, a path, a wildcard, a user part, an underscore and IP addresses in any
// spelling.
TEST(PlatformDomain, CanonicalFormOrRefusal) {
  struct Case {
    const char* domain;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {"quorin.test", "quorin.test"},
      {"Quorin.TEST", "quorin.test"},
      {"XN--Caf-dma.test", "xn--caf-dma.test"},
      {"café.test", "xn--caf-dma.test"},
      {"a-b.c1.test", "a-b.c1.test"},
      {"localhost", "localhost"},
      {"", nullptr},
      {"not a domain", nullptr},
      {"quorin.test.", nullptr},
      {".quorin.test", nullptr},
      {"quorin..test", nullptr},
      {"quorin.test:8443", nullptr},
      {"quorin.test/evil", nullptr},
      {"*.quorin.test", nullptr},
      {"user@quorin.test", nullptr},
      {"a_b.test", nullptr},
      {"127.0.0.1", nullptr},
      {"0x7f.1", nullptr},
      {"[::1]", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    auto canonical = canonical_platform_domain(c.domain);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(canonical.ok()) << *canonical;
    } else {
      ASSERT_TRUE(canonical.ok()) << canonical.error().text;
      EXPECT_EQ(*canonical, c.canonical);
    }
  }
}

TEST(PlatformDomain, OneSettingInCapitalsAdmitsThePagesAndTheUpdateAlike) {
  auto context = context_for("Quorin.TEST");
  ASSERT_TRUE(context) << context.error().text;
  // The context stores the canonical form, not the text as it was set.
  EXPECT_EQ(context->configuration.platform_domain, "quorin.test");
  EXPECT_EQ(context->configuration.connect_page_url(), "https://connect.quorin.test/");
  // The permission to install an update is checked for the "main" window with the origin of the
  // connect subdomain built from the canonical domain.
  EXPECT_TRUE(context->permissions.allows(operations::kInstallDesktopUpdate, "main",
                                          page_origin_of("https://connect.quorin.test/")));
  EXPECT_TRUE(update::check_update_address("https://dl.quorin.test/setup.run", context->configuration.platform_domain)
                  .ok());
  // A host that differs from the domain only in case is accepted, and so is a subdomain such as
  // dl.
  EXPECT_TRUE(update::check_update_address("https://QUORIN.test/setup.run", context->configuration.platform_domain)
                  .ok());
}

TEST(PlatformDomain, ADomainThatIsNoDnsNameStopsTheContext) {
  // A domain that canonical_platform_domain refuses makes build_app_context fail as a whole.
  EXPECT_FALSE(context_for("not a domain").ok());
}

}  // namespace
}  // namespace quorin
