#include "core/update/installer_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/common/os_error.hpp"
#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

constexpr std::string_view kDefaultTempDir = "/tmp";
constexpr const char* kTempDirVariable = "TMPDIR";
constexpr std::string_view kPrivateDirPrefix = "com.quorin.desktop-";
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kGroupOtherBits = 0077;
// Readable and writable by the owner while it is unverified...
constexpr mode_t kDownloadMode = 0600;
// ...and executable by the owner alone once its digest matched.
constexpr mode_t kVerifiedMode = 0700;

Error system_error(int error_number) { return Error{os_error_text(error_number)}; }

// A descriptor that closes itself unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Opens the private directory without following a link in its place, and
// refuses it unless this user owns it and no one else has any access. Another
// user who created the name first, or pointed it elsewhere, gets nothing.
Result<int> open_private_dir(const std::string& dir) {
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return system_error(errno);
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return system_error(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (info.st_uid != ::geteuid() || (info.st_mode & kGroupOtherBits) != 0) return system_error(EACCES);
  return fd.release();
}

}  // namespace

std::string user_temp_dir() {
  const char* configured = std::getenv(kTempDirVariable);
  if (configured != nullptr && *configured != '\0') return configured;
  return std::string(kDefaultTempDir);
}

std::string private_download_dir(std::string_view temp_root) {
  std::string dir(temp_root);
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  dir.append(kPrivateDirPrefix).append(std::to_string(::geteuid()));
  return dir;
}

Result<InstallerFile> InstallerFile::create(std::string_view temp_root) {
  const std::string dir = private_download_dir(temp_root);
  auto dir_fd = open_private_dir(dir);
  if (!dir_fd) return dir_fd.error();
  Descriptor dir_descriptor(*dir_fd);

  // O_NOFOLLOW: a link planted in place of the installer is refused, never
  // written through. O_TRUNC: every call starts again from byte 0.
  const std::string name(kInstallerFileName);
  Descriptor file(::openat(dir_descriptor.get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kDownloadMode));
  if (file.get() < 0) return system_error(errno);
  // A file left by an earlier call may still be executable; it is not verified now.
  if (::fchmod(file.get(), kDownloadMode) != 0) return system_error(errno);
  return InstallerFile(file.release(), dir + "/" + name);
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

InstallerFile& InstallerFile::operator=(InstallerFile&& other) noexcept {
  if (this != &other) {
    close_descriptor();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

InstallerFile::~InstallerFile() { close_descriptor(); }

void InstallerFile::close_descriptor() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

Result<void> InstallerFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (written == 0) return Error{std::string(kWriteZero)};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return success();
}

Result<void> InstallerFile::seal_for_launch() {
  // Through the descriptor that wrote the verified bytes: the mode lands on
  // exactly that file, whatever its name points to by now.
  if (::fchmod(descriptor_, kVerifiedMode) != 0) return system_error(errno);
  // A failed close may mean lost data; the file must not be started then.
  // EINTR still closes the descriptor on Linux and loses nothing.
  if (::close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR) return system_error(errno);
  return success();
}

void InstallerFile::discard() {
  ::unlink(path_.c_str());
  close_descriptor();
}

}  // namespace quorin::update
