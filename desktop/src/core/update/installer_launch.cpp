#include "core/update/installer_launch.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "core/common/os_error.hpp"

extern char** environ;

namespace quorin::update {
namespace {

// Spawn attributes that give the installer an empty signal mask. The download
// runs on a worker of the asynchronous runtime, whose threads block every
// signal; without this the installer would inherit that mask and could not
// even be interrupted.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The shell exits right after the hand-over, but if the installer ends first it
// must not linger as a zombie; a detached thread collects its exit status and
// ignores it. This touches no process-wide signal setting of the platform.
void reap_in_background(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

Result<void> launch_installer(const std::string& program) {
  std::string argument(kSilentInstallArgument);
  char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
  SpawnAttributes attributes;
  pid_t child = 0;
  // posix_spawn, not posix_spawnp: the exact verified path, no search, and no
  // fall-back to a shell for a file the kernel cannot run.
  const int failed = ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environ);
  if (failed != 0) return Error{os_error_text(failed)};
  reap_in_background(child);
  return success();
}

}  // namespace quorin::update
