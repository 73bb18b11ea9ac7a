#include "core/update/installer_launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/common/os_error.hpp"

extern char** environ;

namespace quorin::update {
namespace {

// The child's exec failure, reported through a close-on-exec pipe: the pipe
// closes without a word when the exec succeeds.
using ExecError = int;

// A pipe whose ends close themselves.
class ReportPipe {
 public:
  ReportPipe() { ok_ = ::pipe2(fds_, O_CLOEXEC) == 0; }
  ~ReportPipe() {
    close_read();
    close_write();
  }
  ReportPipe(const ReportPipe&) = delete;
  ReportPipe& operator=(const ReportPipe&) = delete;
  bool ok() const { return ok_; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(int index) {
    if (fds_[index] >= 0) ::close(fds_[index]);
    fds_[index] = -1;
  }
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

// In the child, between fork and exec: only async-signal-safe calls. The
// installer starts with every signal at its default and none blocked (the
// download runs on a worker of the asynchronous runtime, whose threads block
// every signal). The descriptor loses close-on-exec so that an installer that
// is a script can read itself through /dev/fd; execveat runs the very file the
// descriptor holds, never a name that could have been changed meanwhile.
[[noreturn]] void exec_in_child(int descriptor, char* const argv[], int report) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::fcntl(descriptor, F_SETFD, 0) == 0) {
    ::syscall(SYS_execveat, descriptor, "", argv, environ, AT_EMPTY_PATH);
  }
  const ExecError error = errno;
  [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
  ::_exit(127);
}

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

void reap_now(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<void> launch_installer(int descriptor, const std::string& program) {
  std::string program_name(program);
  std::string argument(kSilentInstallArgument);
  char* const argv[] = {program_name.data(), argument.data(), nullptr};
  ReportPipe report;
  if (!report.ok()) return Error{os_error_text(errno)};
  const pid_t child = ::fork();
  if (child < 0) return Error{os_error_text(errno)};
  if (child == 0) exec_in_child(descriptor, argv, report.write_end());

  report.close_write();
  ExecError error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report.read_end(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    reap_now(child);
    return Error{os_error_text(error)};
  }
  reap_in_background(child);
  return success();
}

}  // namespace quorin::update
