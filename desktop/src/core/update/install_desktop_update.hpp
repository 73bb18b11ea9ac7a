#pragma once
// install_desktop_update: downloads the new desktop installer from the
// platform's own domain, verifies its SHA-256 while it arrives, starts it with
// "/S" and asks the shell to exit so that the installer can replace it.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/commands/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/update/download_client.hpp"

namespace quorin::update {

inline constexpr std::string_view kProgressEvent = "desktop-update-progress";
inline constexpr std::string_view kInstallingStatus = "installing";
inline constexpr int kExitCodeAfterHandOver = 0;

struct UpdateSettings {
  // Only https hosts equal to this domain or below it are accepted.
  std::string platform_domain;
  // Test seams, empty in the shell: the directory below which the private
  // download directory lives (else the user's cache directory), a CA bundle
  // trusted instead of the system's, and fixed addresses for host names. The
  // shell always verifies TLS.
  std::string download_root;
  std::string ca_file;
  std::vector<HostAddress> host_addresses;
};

// Emits one progress payload; the outcome is returned and callers ignore it.
bool emit_update_progress(AppHandle& app, const nlohmann::json& payload);

// Runs the whole update. Success means the installer has been started and the
// exit requested; a failure carries the page's text, and the shell keeps running.
Result<void> install_desktop_update(AppHandle& app, const UpdateSettings& settings, const std::string& url,
                                    const std::string& sha256);

}  // namespace quorin::update
