// The self-contained parts of the update: the address and digest checks, the
// digest itself, the response head, the status texts and the proxy settings.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/update/http_status.hpp"
#include "core/update/proxy_environment.hpp"
#include "core/update/sha256_digest.hpp"
#include "core/update/update_address.hpp"

namespace quorin::update {
namespace {

constexpr const char* kDomain = "quorin.test";
constexpr const char* kAddressInvalid = "更新地址不合法";

TEST(UpdateAddressTest, AcceptsHttpsOnThePlatformDomainOnly) {
  struct Case {
    const char* url;
    const char* accepted_host;  // nullptr: refused
  } cases[] = {
      {"https://quorin.test/setup.exe", "quorin.test"},
      {"https://dl.quorin.test/setup.exe", "dl.quorin.test"},
      {"https://a.b.c.quorin.test/setup.exe", "a.b.c.quorin.test"},
      {"HTTPS://DL.QUORIN.TEST/setup.exe", "dl.quorin.test"},
      {"https://dl.quorin.test:8443/setup.exe", "dl.quorin.test"},
      {"https://user:pass@dl.quorin.test/setup.exe", "dl.quorin.test"},
      {"https://dl.quorin.test/setup.exe?x=1#top", "dl.quorin.test"},
      {"http://dl.quorin.test/setup.exe", nullptr},
      {"ftp://dl.quorin.test/setup.exe", nullptr},
      {"https://evilquorin.test/setup.exe", nullptr},
      {"https://quorin.test.evil.test/setup.exe", nullptr},
      {"https://quorin.test./setup.exe", nullptr},
      {"https://dl.quorin.test./setup.exe", nullptr},
      {"https://127.0.0.1/setup.exe", nullptr},
      {"https://[::1]/setup.exe", nullptr},
      {"https://test/setup.exe", nullptr},
      {"https://user@evil.test:443@quorin.test/", "quorin.test"},
      {"https://evil.test\\@quorin.test/", nullptr},
      {"file:///tmp/setup.exe", nullptr},
      {"setup.exe", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto checked = check_update_address(c.url, kDomain);
    if (c.accepted_host == nullptr) {
      ASSERT_FALSE(checked.ok()) << checked->href();
      EXPECT_EQ(checked.error().text, kAddressInvalid);
    } else {
      ASSERT_TRUE(checked.ok());
      EXPECT_EQ(checked->host.value_or(""), c.accepted_host);
    }
  }
}

TEST(UpdateAddressTest, DigestLengthIsCountedInBytes) {
  struct Case {
    std::string sha256;
    bool accepted;
  } cases[] = {
      {std::string(64, 'a'), true},
      {std::string(64, 'z'), true},  // characters are judged later, by the digest
      {std::string(63, 'a'), false},
      {std::string(65, 'a'), false},
      {" " + std::string(64, 'a'), false},
      {std::string(62, 'a') + "é", true},   // 64 bytes, 63 characters
      {std::string(63, 'a') + "é", false},  // 65 bytes
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sha256);
    auto checked = check_digest_length(c.sha256);
    EXPECT_EQ(checked.ok(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(checked.error().text, "安装包校验值不合法");
    }
  }
}

TEST(Sha256DigestTest, KnownAnswersAcrossChunkBoundaries) {
  struct Case {
    std::vector<std::string> chunks;
    const char* hex;
  } cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"abcdbcdecdefdefgefghfghighij", "hijkijkljklmklmnlmnomnopnopq"},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    Sha256Digest digest;
    for (const auto& chunk : c.chunks) digest.update(chunk);
    EXPECT_EQ(digest.finish_hex(), c.hex);
  }
}

TEST(Sha256DigestTest, ComparisonIgnoresLetterCaseOnly) {
  const std::string actual = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Case {
    std::string expected;
    bool matches;
  } cases[] = {
      {actual, true},
      {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", true},
      {"Ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015aD", true},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae", false},
      {actual.substr(1) + " ", false},
      {actual + "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(digest_matches(actual, c.expected), c.matches);
  }
}

TEST(HttpStatusTest, ErrorTextNamesCodeReasonAndAddress) {
  const std::string address = "https://dl.quorin.test/setup.exe";
  struct Case {
    long status;
    const char* text;
  } cases[] = {
      {404, "HTTP status client error (404 Not Found) for url (https://dl.quorin.test/setup.exe)"},
      {403, "HTTP status client error (403 Forbidden) for url (https://dl.quorin.test/setup.exe)"},
      {500, "HTTP status server error (500 Internal Server Error) for url (https://dl.quorin.test/setup.exe)"},
      {599, "HTTP status server error (599 <unknown status code>) for url (https://dl.quorin.test/setup.exe)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(status_error_text(c.status, address), c.text);
  }
  for (long status : {399L, 400L, 599L, 600L}) {
    SCOPED_TRACE(status);
    EXPECT_EQ(is_error_status(status), status >= 400 && status <= 599);
  }
}

TEST(ProxyEnvironmentTest, EachVariableIsReadInEitherCase) {
  struct Case {
    const char* variable;
    std::string ProxyEnvironment::*field;
  } cases[] = {
      {"HTTPS_PROXY", &ProxyEnvironment::https_proxy}, {"https_proxy", &ProxyEnvironment::https_proxy},
      {"HTTP_PROXY", &ProxyEnvironment::http_proxy},   {"http_proxy", &ProxyEnvironment::http_proxy},
      {"ALL_PROXY", &ProxyEnvironment::all_proxy},     {"all_proxy", &ProxyEnvironment::all_proxy},
      {"NO_PROXY", &ProxyEnvironment::no_proxy},       {"no_proxy", &ProxyEnvironment::no_proxy},
  };
  for (const auto& c : cases) ::unsetenv(c.variable);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    ::setenv(c.variable, "http://proxy.example:3128", 1);
    EXPECT_EQ(ProxyEnvironment::read().*c.field, "http://proxy.example:3128");
    ::unsetenv(c.variable);
    EXPECT_EQ(ProxyEnvironment::read().*c.field, "");
  }
}

TEST(ProxyEnvironmentTest, SchemeProxyThenAllProxy) {
  const ProxyEnvironment only_all{"", "", "http://all:1", ""};
  const ProxyEnvironment both{"http://secure:1", "http://plain:1", "http://all:1", ""};
  EXPECT_EQ(only_all.proxy_for("https"), "http://all:1");
  EXPECT_EQ(only_all.proxy_for("http"), "http://all:1");
  EXPECT_EQ(both.proxy_for("https"), "http://secure:1");
  EXPECT_EQ(both.proxy_for("http"), "http://plain:1");
  EXPECT_EQ(ProxyEnvironment{}.proxy_for("https"), "");

  ::setenv("HTTPS_PROXY", "http://upper:1", 1);
  ::setenv("https_proxy", "http://lower:1", 1);
  EXPECT_EQ(ProxyEnvironment::read().https_proxy, "http://upper:1");
  ::setenv("HTTPS_PROXY", "", 1);
  EXPECT_EQ(ProxyEnvironment::read().https_proxy, "http://lower:1") << "an empty variable counts as unset";
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("https_proxy");
}

}  // namespace
}  // namespace quorin::update
