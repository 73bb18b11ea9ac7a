/*
 * Builds the load-failure page by joining fixed HTML fragments with escaped text between them: the
 * product name fills the title, the drag area and the heading, the retry address fills the main
 * element's data-retry attribute, and the reason sentence fills the paragraph. Each fragment ends
 * inside the element or attribute that the next inserted text fills, so the page is only well
 * formed when the pieces are joined in the order render_load_failure_page uses. The embedded
 * script reads data-retry back and calls the window operations through shellBridge only when that
 * object exists.
 */
#include "core/load_failure/load_failure_page.hpp"

namespace quorin {
namespace {

// One reason sentence per cause, chosen by load_failure_reason; the HTTP sentence is assembled
// from a prefix and a suffix around the status number.
constexpr char kUnreachableText[] = "无法连接到服务器，请检查网络后重试";
constexpr char kHostNotFoundText[] = "找不到服务器，请检查网络后重试";
constexpr char kUntrustedCertificateText[] = "服务器的安全证书不受信任，无法建立安全连接";
constexpr char kHttpStatusPrefix[] = "服务器暂时无法提供服务（HTTP ";
constexpr char kHttpStatusSuffix[] = "），请稍后重试";

// Ends just after the opening title tag, so the first inserted text becomes the document title.
constexpr std::string_view kPageStart = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>)";

// The title bar matches the web client's: 32 pixels, a drag area, and the
// three window buttons calling the same window operations.
constexpr std::string_view kPageStyle = R"(</title>
<style>
  html, body { margin: 0; height: 100%; background: #f4f6f9; color: #1f2937; cursor: default;
    font: 14px/1.5 "Microsoft YaHei", "PingFang SC", "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; }
  #title-bar { position: fixed; top: 0; left: 0; right: 0; height: 32px; display: flex; z-index: 10000;
    user-select: none;
    background: #ffffff; border-bottom: 1px solid #e5e7eb; }
  #drag-area { flex: 1; display: flex; align-items: center; padding-left: 12px; font-size: 13px; }
  #title-bar button { width: 46px; height: 32px; border: 0; padding: 0; background: transparent;
    color: #374151; font-size: 14px; }
  #title-bar button:hover { background: #e5e7eb; }
  #title-bar #close:hover { background: #e81123; color: #ffffff; }
  main { position: absolute; top: 33px; left: 0; right: 0; bottom: 0; display: flex; flex-direction: column;
    align-items: center; justify-content: center; gap: 16px; }
  h1 { margin: 0; font-size: 22px; font-weight: 600; }
  #reason { margin: 0; color: #4b5563; }
  #retry { min-width: 112px; padding: 8px 24px; border: 0; border-radius: 6px; background: #1d6fe8;
    color: #ffffff; font-size: 14px; }
  #retry:hover { background: #155ec9; }
</style>
</head>
<body>
<div id="title-bar">
  <div id="drag-area" data-shell-drag-region="deep">)";

// Ends inside the opening quote of data-retry, so the retry address that follows is an attribute
// value; a raw '"' in it would close the attribute early, which is why append_escaped also escapes
// quotes.
constexpr std::string_view kPageButtons = R"(</div>
  <button id="minimize" type="button">—</button>
  <button id="maximize" type="button">□</button>
  <button id="close" type="button">×</button>
</div>
<main data-retry=")";

constexpr std::string_view kPageHeading = R"(">
  <h1>)";

constexpr std::string_view kPageReason = R"(</h1>
  <p id="reason">)";

// The button label that follows is kRetryText, appended as it stands because it is a constant.
constexpr std::string_view kPageRetry = R"(</p>
  <button id="retry" type="button">)";

// Retrying is loading the failed page again; F5 and Ctrl+R do the same.
constexpr std::string_view kPageEnd = R"(</button>
</main>
<script>
(() => {
  "use strict";
  const bridge = window.shellBridge;
  const retryAddress = document.querySelector("main").dataset.retry;
  const windowActions = { minimize: "minimize", maximize: "toggleMaximize", close: "close" };
  for (const [id, action] of Object.entries(windowActions)) {
    document.getElementById(id).addEventListener("click", () => {
      if (bridge) bridge.window[action]().catch(() => {});
    });
  }
  const retry = () => location.replace(retryAddress);
  document.getElementById("retry").addEventListener("click", retry);
  addEventListener("keydown", (key) => {
    if (key.key === "F5" || (key.ctrlKey && (key.key === "r" || key.key === "R"))) {
      key.preventDefault();
      retry();
    }
  });
})();
</script>
</body>
</html>
)";

// Replaces the five HTML-special characters with entities and copies every other byte unchanged,
// so multi-byte UTF-8 passes through intact; for example, `a<"b"` becomes `a&lt;&quot;b&quot;`.
// The same escaping serves both element text and the double-quoted attribute.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

}  // namespace

// The status number is used only for HttpStatus. It is written in decimal between the prefix and
// the suffix, so 503 gives prefix + "503" + suffix.
std::string load_failure_reason(const LoadFailure& failure) {
  switch (failure.cause) {
    case LoadFailureCause::Unreachable: return kUnreachableText;
    case LoadFailureCause::HostNotFound: return kHostNotFoundText;
    case LoadFailureCause::UntrustedCertificate: return kUntrustedCertificateText;
    case LoadFailureCause::HttpStatus:
      return kHttpStatusPrefix + std::to_string(failure.http_status) + kHttpStatusSuffix;
  }
  // Reached only when cause holds a value outside the four enumerators, for example one cast from
  // an integer; such a failure reads as unreachable.
  return kUnreachableText;
}

// Every insertion sits between the fragment that opens its slot and the one that closes it, so
// moving any of these lines breaks the markup.
std::string render_load_failure_page(std::string_view product_name, const LoadFailure& failure) {
  std::string page(kPageStart);
  append_escaped(page, product_name);
  page += kPageStyle;
  append_escaped(page, product_name);
  page += kPageButtons;
  append_escaped(page, failure.retry_address);
  page += kPageHeading;
  append_escaped(page, product_name);
  page += kPageReason;
  append_escaped(page, load_failure_reason(failure));
  page += kPageRetry;
  page += kRetryText;
  page += kPageEnd;
  return page;
}

}  // namespace quorin
