#include "core/update/install_desktop_update.hpp"

#include <atomic>
#include <optional>

#include "core/update/installer_file.hpp"
#include "core/update/installer_launch.hpp"
#include "core/update/sha256_digest.hpp"
#include "core/update/update_address.hpp"
#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

constexpr const char* kDownloadedKey = "downloaded";
constexpr const char* kTotalKey = "total";
constexpr const char* kStatusKey = "status";

// All downloads write the same installer file; while one runs, another would
// rewrite the file under it, or start an installer that is being replaced.
std::atomic<bool> g_update_running{false};

class UpdateSlot {
 public:
  UpdateSlot() : held_(!g_update_running.exchange(true)) {}
  ~UpdateSlot() {
    if (held_) g_update_running.store(false);
  }
  UpdateSlot(const UpdateSlot&) = delete;
  UpdateSlot& operator=(const UpdateSlot&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// The body goes to the installer file and the digest in one
// pass, chunk by chunk, and each chunk is announced to the page.
class InstallerDownload final : public BodySink {
 public:
  InstallerDownload(AppHandle& app, std::string download_root)
      : app_(app), download_root_(std::move(download_root)) {}

  Result<void> begin(std::uint64_t total) override {
    total_ = total;
    auto file = InstallerFile::create(download_root_);
    if (!file) return Error{prefixed(kInstallerNotWritablePrefix, file.error().text)};
    file_.emplace(std::move(file).value());
    downloaded_ = 0;
    return success();
  }

  Result<void> receive(std::string_view chunk) override {
    auto written = file_->write_all(chunk);
    if (!written) return Error{prefixed(kInstallerWriteFailedPrefix, written.error().text)};
    digest_.update(chunk);
    downloaded_ += chunk.size();
    emit_update_progress(app_, {{kDownloadedKey, downloaded_}, {kTotalKey, total_}});
    return success();
  }

  // Checks the digest, readies the verified file for launch and announces it.
  Result<const InstallerFile*> verify(const std::string& expected) {
    if (!digest_matches(digest_.finish_hex(), expected)) {
      file_->discard();
      return Error{std::string(kDigestMismatch)};
    }
    auto sealed = file_->seal_for_launch();
    if (!sealed) return Error{prefixed(kInstallerWriteFailedPrefix, sealed.error().text)};
    const std::uint64_t last_total = total_ != 0 ? total_ : downloaded_;
    emit_update_progress(app_,
                         {{kDownloadedKey, downloaded_}, {kStatusKey, kInstallingStatus}, {kTotalKey, last_total}});
    return &*file_;
  }

 private:
  AppHandle& app_;
  std::string download_root_;
  std::optional<InstallerFile> file_;
  Sha256Digest digest_;
  std::uint64_t total_ = 0;
  std::uint64_t downloaded_ = 0;
};

// The download stops as soon as the program begins to end (the user quit):
// nobody is left to hear of its progress or to install what it fetched.
ClientOptions client_options(const UpdateSettings& settings, AppHandle& app) {
  return ClientOptions{ProxyEnvironment::read(), [&app] { return app.stopping(); }, settings.ca_file,
                       settings.host_addresses};
}

}  // namespace

bool emit_update_progress(AppHandle& app, const nlohmann::json& payload) { return app.emit(kProgressEvent, payload); }

Result<void> install_desktop_update(AppHandle& app, const UpdateSettings& settings, const std::string& url,
                                    const std::string& sha256) {
  // The address is checked first, so that when both arguments are bad the
  // page is told about the address.
  auto address = check_update_address(url, settings.platform_domain);
  if (!address) return address.error();
  // Only the digest's length can be judged before the download; its
  // characters meet the real digest at the end.
  if (auto length = check_digest_length(sha256); !length) return length.error();

  UpdateSlot slot;
  if (!slot.held()) return Error{std::string(kUpdateAlreadyRunning)};

  // A client of this task's own, so that it uses the proxies of this moment.
  auto client = DownloadClient::build(client_options(settings, app));
  if (!client) return Error{prefixed(kClientBuildFailedPrefix, client.error().text)};

  // The body is written, hashed and announced chunk by chunk as it arrives.
  InstallerDownload download(app, settings.download_root.empty() ? user_cache_dir() : settings.download_root);
  if (auto fetched = client->get(*address, download); !fetched) return fetched.error();

  // Only a file whose digest matches is made executable and announced.
  auto installer = download.verify(sha256);
  if (!installer) return installer.error();

  // A program that is already ending (the user chose quit meanwhile) starts
  // no installer behind the user's back.
  if (app.stopping()) return Error{std::string(kProgramEnding)};
  // The installer runs on its own; nothing waits for it. The verified file is
  // started from its own descriptor: what was hashed runs.
  const InstallerFile& verified = **installer;
  if (auto launched = launch_installer(verified.launch_descriptor(), verified.path()); !launched) {
    return Error{prefixed(kInstallerStartFailedPrefix, launched.error().text)};
  }
  // The installer replaces this program, which therefore ends now.
  app.request_exit(kExitCodeAfterHandOver);
  return success();
}

}  // namespace quorin::update
