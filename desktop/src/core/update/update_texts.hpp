#pragma once
// Every text the page can receive from install_desktop_update, and the English
// phrases of the download client that follow a prefix ending in "：".

#include <string>
#include <string_view>

namespace quorin::update {

// Page texts, exactly as the update notice shows them.
inline constexpr std::string_view kAddressInvalid = "更新地址不合法";
inline constexpr std::string_view kDigestLengthInvalid = "安装包校验值不合法";
inline constexpr std::string_view kClientBuildFailedPrefix = "无法创建下载连接：";
inline constexpr std::string_view kDownloadFailedPrefix = "下载失败：";
inline constexpr std::string_view kInstallerNotWritablePrefix = "无法写入更新包：";
inline constexpr std::string_view kDownloadInterruptedPrefix = "下载中断：";
inline constexpr std::string_view kInstallerWriteFailedPrefix = "写入更新包失败：";
inline constexpr std::string_view kDigestMismatch = "安装包校验失败，请重试";
inline constexpr std::string_view kInstallerStartFailedPrefix = "无法启动安装程序：";
// Two downloads would share one installer file, so the second is turned away.
inline constexpr std::string_view kUpdateAlreadyRunning = "已有更新正在下载，请稍候";
// The outcome of a task that the program's end stopped. No page receives it:
// answers are dropped once the program is ending.
inline constexpr std::string_view kProgramEnding = "the program is ending";

// The download client's own error phrases.
inline constexpr std::string_view kBuilderError = "builder error";
inline constexpr std::string_view kErrorSendingRequest = "error sending request";
inline constexpr std::string_view kErrorFollowingRedirect = "error following redirect";
inline constexpr std::string_view kStatusClientError = "HTTP status client error";
inline constexpr std::string_view kStatusServerError = "HTTP status server error";
inline constexpr std::string_view kErrorDecodingBody = "error decoding response body";
inline constexpr std::string_view kForUrlOpen = " for url (";
inline constexpr std::string_view kForUrlClose = ")";
inline constexpr std::string_view kWriteZero = "failed to write whole buffer";

// A page text made of a fixed prefix and the underlying error's own text.
inline std::string prefixed(std::string_view prefix, std::string_view cause) {
  std::string text(prefix);
  text.append(cause);
  return text;
}

}  // namespace quorin::update
