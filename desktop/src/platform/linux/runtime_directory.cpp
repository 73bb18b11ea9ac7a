/*
 * Creates or checks a private per-user directory and returns its path, or an Error that names the
 * step that failed; private_runtime_directory places it under GLib's user runtime directory.
 */
#include "platform/linux/runtime_directory.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "core/common/os_error.hpp"

namespace quorin::platform {
namespace {

constexpr mode_t kPrivateMode = 0700;

}  // namespace

Result<std::string> private_directory(const std::string& parent, const std::string& name) {
  const std::string directory = parent + "/" + name;
  // Parents that already exist keep their modes; only the missing ones are created with 0700.
  if (g_mkdir_with_parents(parent.c_str(), kPrivateMode) != 0) {
    return Error{os_error_text("cannot create " + parent, errno)};
  }
  // An existing entry is accepted here, and the checks below decide whether it can be used.
  if (mkdir(directory.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    return Error{os_error_text("cannot create " + directory, errno)};
  }
  struct stat status {};
  // lstat does not follow a symbolic link, so a link fails the S_ISDIR test below.
  if (lstat(directory.c_str(), &status) != 0) return Error{os_error_text("cannot inspect " + directory, errno)};
  if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
    return Error{directory + " is not a directory of this user"};
  }
  // chmod runs only when group or other bits are set, for example turning 0755 into 0700, on a
  // directory already confirmed to be this user's.
  if ((status.st_mode & 077) != 0 && chmod(directory.c_str(), kPrivateMode) != 0) {
    return Error{os_error_text("cannot make " + directory + " private", errno)};
  }
  if (access(directory.c_str(), W_OK | X_OK) != 0) return Error{os_error_text("cannot write to " + directory, errno)};
  return directory;
}

Result<std::string> private_runtime_directory(const std::string& identifier) {
  return private_directory(g_get_user_runtime_dir(), identifier);
}

}  // namespace quorin::platform
