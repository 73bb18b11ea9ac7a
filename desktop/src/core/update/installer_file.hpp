#pragma once
// The downloaded installer on disk. It lives in a directory that belongs to the
// user alone, is written through one descriptor from creation to hand-over, and
// becomes executable only after its digest has matched.

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::update {

inline constexpr std::string_view kInstallerFileName = "quorin-desktop-update.exe";

// The user's temporary directory: $TMPDIR when set and not empty, else /tmp.
std::string user_temp_dir();

// The user's private download directory below `temp_root`, named after the
// program and the user id.
std::string private_download_dir(std::string_view temp_root);

class InstallerFile {
 public:
  // Creates the private directory when needed, checks that it is a real
  // directory of this user that no one else may enter, and creates or empties
  // the installer inside it. The error is the system's text.
  static Result<InstallerFile> create(std::string_view temp_root);

  InstallerFile(InstallerFile&& other) noexcept;
  InstallerFile& operator=(InstallerFile&& other) noexcept;
  InstallerFile(const InstallerFile&) = delete;
  InstallerFile& operator=(const InstallerFile&) = delete;
  ~InstallerFile();

  const std::string& path() const { return path_; }

  // Writes all of `bytes`, repeating interrupted writes.
  Result<void> write_all(std::string_view bytes);

  // Makes the verified file executable for its owner only and closes it.
  Result<void> seal_for_launch();

  // Removes the file from its directory and closes it; failures are ignored.
  void discard();

 private:
  InstallerFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  void close_descriptor();

  int descriptor_ = -1;
  std::string path_;
};

}  // namespace quorin::update
