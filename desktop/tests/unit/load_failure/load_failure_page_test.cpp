/*
 * Checks that render_load_failure_page states the reason for each load failure cause exactly once,
 * and that it escapes every text it inserts so a name or address cannot add markup.
 */
#include "core/load_failure/load_failure_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorin {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  // Counts non-overlapping occurrences, resuming the search after each match: "aaaa" holds "aa"
  // twice.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

TEST(LoadFailurePage, OneSentencePerCause) {
  const struct {
    LoadFailure failure;
    const char* reason;
  } cases[] = {
      {{LoadFailureCause::Unreachable, 0, "https://connect.quorin.test/"}, "无法连接到服务器，请检查网络后重试"},
      {{LoadFailureCause::HostNotFound, 0, "https://connect.quorin.test/"}, "找不到服务器，请检查网络后重试"},
      {{LoadFailureCause::UntrustedCertificate, 0, "https://connect.quorin.test/"}, "服务器的安全证书不受信任，无法建立安全连接"},
      {{LoadFailureCause::HttpStatus, 502, "https://connect.quorin.test/"}, "服务器暂时无法提供服务（HTTP 502），请稍后重试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // The reason for an HTTP status includes the code itself, here 502.
    EXPECT_EQ(load_failure_reason(c.failure), c.reason);
    const std::string page = render_load_failure_page("澈屿数字云", c.failure);
    EXPECT_EQ(count(page, c.reason), 1u);
    EXPECT_EQ(count(page, "<button"), 4u);  // three window buttons and "重试", nothing to pass an error
  }
}

TEST(LoadFailurePage, InsertedTextsCannotAddMarkup) {
  const LoadFailure failure{LoadFailureCause::Unreachable, 0,
                            "https://connect.quorin.test/?q=\"><script>alert(1)</script>&x='"};
  const std::string page = render_load_failure_page("<b>name</b>", failure);
  // This is the page's own single script tag; the address's "<script>" must not add a second one.
  EXPECT_EQ(count(page, "<script>"), 1u);
  EXPECT_EQ(count(page, "<b>"), 0u);
  // In data-retry the address has ", >, <, & and ' replaced by entity references.
  EXPECT_NE(page.find("data-retry=\"https://connect.quorin.test/?q=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                      "&amp;x=&#39;\""),
            std::string::npos);
  EXPECT_EQ(count(page, "&lt;b&gt;name&lt;/b&gt;"), 3u);  // title, title bar, heading
}

}  // namespace
}  // namespace quorin
