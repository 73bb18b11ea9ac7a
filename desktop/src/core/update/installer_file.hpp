#pragma once
// The downloaded installer on disk. It lives in a directory of the user's own
// cache that belongs to the user alone, is written through one descriptor from
// creation to verification, and is started from a descriptor of that same
// file: what was hashed is what runs.

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::update {

inline constexpr std::string_view kInstallerFileName = "quorin-desktop-update.exe";

// The user's cache directory (XDG Base Directory Specification):
// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache, where $HOME
// falls back to the user's entry in the password database.
std::string user_cache_dir();

// The private download directory below `cache_root`:
// <cache_root>/com.quorin.desktop/update. No other user can create a name in
// the user's own cache, so no one else can take this directory first.
std::string private_download_dir(std::string_view cache_root);

class InstallerFile {
 public:
  // Creates the private directory when needed, checks that it is a real
  // directory of this user that no one else may enter, and creates or empties
  // the installer inside it. The error is the system's text.
  static Result<InstallerFile> create(std::string_view cache_root);

  InstallerFile(InstallerFile&& other) noexcept;
  InstallerFile& operator=(InstallerFile&& other) noexcept;
  InstallerFile(const InstallerFile&) = delete;
  InstallerFile& operator=(const InstallerFile&) = delete;
  ~InstallerFile();

  const std::string& path() const { return path_; }

  // Writes all of `bytes`, repeating interrupted writes.
  Result<void> write_all(std::string_view bytes);

  // Makes the verified file executable for its owner only, opens a read-only
  // descriptor of the very same file for the launch and closes the writing
  // one (a file still open for writing cannot be started).
  Result<void> seal_for_launch();
  // The read-only descriptor of the verified file, after seal_for_launch().
  int launch_descriptor() const { return launch_descriptor_; }

  // Removes the file from its directory and closes it; failures are ignored.
  void discard();

 private:
  InstallerFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  void close_descriptors();

  int descriptor_ = -1;
  int launch_descriptor_ = -1;
  std::string path_;
};

}  // namespace quorin::update
