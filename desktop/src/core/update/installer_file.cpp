#include "core/update/installer_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/common/os_error.hpp"
#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

constexpr const char* kCacheHomeVariable = "XDG_CACHE_HOME";
constexpr const char* kHomeVariable = "HOME";
constexpr std::string_view kCacheBelowHome = "/.cache";
constexpr const char* kProgramDirName = "com.quorin.desktop";
constexpr const char* kDownloadDirName = "update";
constexpr std::string_view kDescriptorLinks = "/proc/self/fd/";
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kGroupOtherBits = 0077;
constexpr mode_t kGroupOtherWriteBits = 0022;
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

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Creates the directories of `path` that are missing, each for this user
// alone. These are the user's own directories (the cache and its parents);
// links among them are the user's choice and are followed.
Result<void> make_user_dirs(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return system_error(errno);
    if (slash == std::string::npos) return success();
  }
}

// Opens (creating when needed) the directory `name` below `parent` without
// following a link in its place, and refuses it unless this user owns it and
// no one else may write to it, or, for the last one, have any access at all.
enum class Access { OwnerWritesOnly, OwnerOnly };

Result<int> open_own_dir(int parent, const char* name, Access access) {
  if (::mkdirat(parent, name, kPrivateDirMode) != 0 && errno != EEXIST) return system_error(errno);
  Descriptor fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return system_error(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  const mode_t forbidden = access == Access::OwnerOnly ? kGroupOtherBits : kGroupOtherWriteBits;
  if (info.st_uid != ::geteuid() || (info.st_mode & forbidden) != 0) return system_error(EACCES);
  return fd.release();
}

Result<int> open_private_dir(std::string_view cache_root) {
  const std::string root(cache_root);
  if (auto made = make_user_dirs(root); !made) return made.error();
  Descriptor root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.get() < 0) return system_error(errno);
  auto program_dir = open_own_dir(root_fd.get(), kProgramDirName, Access::OwnerWritesOnly);
  if (!program_dir) return program_dir.error();
  Descriptor program_fd(*program_dir);
  return open_own_dir(program_fd.get(), kDownloadDirName, Access::OwnerOnly);
}

}  // namespace

std::string user_cache_dir() {
  const char* cache_home = std::getenv(kCacheHomeVariable);
  if (is_absolute(cache_home)) return cache_home;
  const char* home = std::getenv(kHomeVariable);
  if (!is_absolute(home)) {
    const passwd* entry = ::getpwuid(::geteuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return std::string(is_absolute(home) ? home : "") + std::string(kCacheBelowHome);
}

std::string private_download_dir(std::string_view cache_root) {
  std::string dir(cache_root);
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir.append(kProgramDirName).append("/").append(kDownloadDirName);
}

Result<InstallerFile> InstallerFile::create(std::string_view cache_root) {
  auto dir_fd = open_private_dir(cache_root);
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
  return InstallerFile(file.release(), private_download_dir(cache_root) + "/" + name);
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      launch_descriptor_(std::exchange(other.launch_descriptor_, -1)),
      path_(std::move(other.path_)) {}

InstallerFile& InstallerFile::operator=(InstallerFile&& other) noexcept {
  if (this != &other) {
    close_descriptors();
    descriptor_ = std::exchange(other.descriptor_, -1);
    launch_descriptor_ = std::exchange(other.launch_descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

InstallerFile::~InstallerFile() { close_descriptors(); }

void InstallerFile::close_descriptors() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  if (launch_descriptor_ >= 0) ::close(std::exchange(launch_descriptor_, -1));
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
  // Reopening the descriptor's own link gives a read-only descriptor of the
  // same file, not of whatever the name in the directory holds by now.
  const std::string link = std::string(kDescriptorLinks) + std::to_string(descriptor_);
  const int launch = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
  if (launch < 0) return system_error(errno);
  launch_descriptor_ = launch;
  // A failed close may mean lost data; the file must not be started then.
  // EINTR still closes the descriptor on Linux and loses nothing.
  if (::close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR) return system_error(errno);
  return success();
}

void InstallerFile::discard() {
  ::unlink(path_.c_str());
  close_descriptors();
}

}  // namespace quorin::update
