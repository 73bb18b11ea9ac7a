#include "core/built_in_files/built_in_content_address.hpp"

#include <gtest/gtest.h>

namespace quorin {
namespace {

TEST(WindowOrigin, SchemeHostAndANonDefaultPort) {
  struct Case {
    std::string_view address;
    std::string_view origin;
  };
  const Case cases[] = {
      {"https://connect.quorin.test/", "https://connect.quorin.test"},
      {"https://connect.quorin.test", "https://connect.quorin.test"},
      {"https://connect.quorin.test/login?next=/home#top", "https://connect.quorin.test"},
      {"https://connect.quorin.test?x", "https://connect.quorin.test"},
      {"https://connect.quorin.test:8443/", "https://connect.quorin.test:8443"},
      {"https://connect.quorin.test:443/", "https://connect.quorin.test"},
      {"http://t1.quorin.test:80/x", "http://t1.quorin.test"},
      {"http://t1.quorin.test:443/x", "http://t1.quorin.test:443"},
      {"HTTPS://Connect.Quorin.TEST/", "https://connect.quorin.test"},
      {"https://user:secret@connect.quorin.test/", "https://connect.quorin.test"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[::1]/", "http://[::1]"},
      {"quorin://localhost/index.html", "quorin://localhost"},
      {"not an address", ""},
      {"://host/", ""},
      // Special schemes skip extra slashes before the host (URL Standard).
      {"https:///path", "https://path"},
      {"https://", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(window_origin_of(c.address), c.origin);
  }
}

TEST(BuiltInContentAddress, RecognisesAddressesBelowIt) {
  struct Case {
    std::string_view address;
    bool built_in;
  };
  const Case cases[] = {
      {"quorin://localhost", true},
      {"quorin://localhost/", true},
      {"quorin://localhost/equipment/devices?x#y", true},
      {"quorin://localhost?x", true},
      {"quorin://localhost#x", true},
      {"quorin://localhost.quorin.test/", false},
      {"quorin://localhostx/", false},
      {"quorin://other/", false},
      {"https://localhost/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(is_built_in_content_address(c.address), c.built_in);
  }
}

}  // namespace
}  // namespace quorin
