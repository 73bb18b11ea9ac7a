#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/linux/runtime_directory.hpp"
#include "core/common/os_error.hpp"

namespace quorin::platform {
namespace {

constexpr char kLockSuffix[] = "-sim";
constexpr char kSocketSuffix[] = "-siw";
constexpr int kServeTimeoutMs = 2'000;
constexpr char kAcknowledged = 1;

struct Header {
  std::uint32_t kind;
  std::uint32_t length;
};

void set_timeout(int fd, int option, int milliseconds) {
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit);
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = recv(fd, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// What this process would hand over: its working directory (empty when it
// cannot be read) and its command-line arguments, as the kernel recorded them.
HandOver this_process_hand_over() {
  HandOver hand_over;
  if (char* directory = getcwd(nullptr, 0)) {
    hand_over.working_directory = directory;
    std::free(directory);
  }
  std::ifstream command_line("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(command_line)), std::istreambuf_iterator<char>());
  std::size_t start = raw.find('\0');  // skip the program itself
  while (start != std::string::npos && start + 1 < raw.size()) {
    const std::size_t end = raw.find('\0', start + 1);
    hand_over.arguments.push_back(raw.substr(start + 1, end - start - 1));
    start = end;
  }
  return hand_over;
}

// The second process: find the running instance's socket (40 tries, 25 ms
// apart), send one message and wait at most 10 s for it to be taken.
void hand_over_to_running_instance(const std::string& socket_path) {
  auto address = socket_address(socket_path);
  if (!address) return;
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      set_timeout(fd, SO_SNDTIMEO, kDeliveryTimeoutMs);
      set_timeout(fd, SO_RCVTIMEO, kDeliveryTimeoutMs);
      const std::string body = format_hand_over(this_process_hand_over());
      const Header header{kHandOverKind, static_cast<std::uint32_t>(body.size())};
      char acknowledged = 0;
      if (write_all(fd, &header, sizeof header) && write_all(fd, body.data(), body.size())) {
        read_all(fd, &acknowledged, 1);
      }
      close(fd);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(kFindPauseMs));
  }
}

}  // namespace

std::optional<HandOver> parse_hand_over(unsigned kind, std::string_view bytes) {
  char separator = 0;
  if (kind == kHandOverKind) {
    separator = '\0';
  } else if (kind == kLegacyHandOverKind) {
    separator = '|';
  } else {
    return std::nullopt;
  }
  HandOver hand_over;
  std::size_t start = 0;
  std::size_t end = bytes.find(separator);
  hand_over.working_directory = std::string(bytes.substr(0, end));
  while (end != std::string_view::npos) {
    start = end + 1;
    end = bytes.find(separator, start);
    hand_over.arguments.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return hand_over;
}

std::string format_hand_over(const HandOver& hand_over) {
  std::string bytes = hand_over.working_directory;
  for (const auto& argument : hand_over.arguments) {
    bytes.push_back('\0');
    bytes += argument;
  }
  return bytes;
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::start(const std::string& identifier,
                                                              SecondInstanceHandler handler) {
  auto directory = private_runtime_directory(identifier);
  if (!directory) return directory.error();
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  instance->handler_ = std::move(handler);
  instance->socket_path_ = *directory + "/" + identifier + kSocketSuffix;

  // The kernel drops the lock with the process, also after a crash.
  const std::string lock_path = *directory + "/" + identifier + kLockSuffix;
  instance->lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (instance->lock_fd_ < 0) return Error{os_error_text("cannot open " + lock_path, errno)};
  if (flock(instance->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Error{os_error_text("cannot lock " + lock_path, errno)};
    instance->role_ = Role::Second;
    hand_over_to_running_instance(instance->socket_path_);
    return instance;
  }

  // Only the lock holder binds, so a socket left by a killed instance is stale.
  auto address = socket_address(instance->socket_path_);
  if (!address) return Error{"socket path too long: " + instance->socket_path_};
  unlink(instance->socket_path_.c_str());
  instance->listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (instance->listen_fd_ < 0) return Error{os_error_text("cannot create the hand-over socket", errno)};
  if (bind(instance->listen_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(instance->listen_fd_, SOMAXCONN) != 0) {
    return Error{os_error_text("cannot listen on " + instance->socket_path_, errno)};
  }
  instance->watch_ = g_unix_fd_add(instance->listen_fd_, G_IO_IN,
                                   reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_connection),
                                   instance.get());
  return instance;
}

SingleInstance::~SingleInstance() {
  if (watch_ != 0) g_source_remove(watch_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

int SingleInstance::on_connection(int fd, unsigned, void* self) {
  static_cast<SingleInstance*>(self)->serve_one(fd);
  return G_SOURCE_CONTINUE;
}

// Takes one hand-over from a peer of this user; anything else is dropped.
void SingleInstance::serve_one(int listener) {
  const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  const bool same_user = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                         credentials.uid == geteuid();
  std::optional<HandOver> hand_over;
  if (same_user) {
    set_timeout(peer, SO_RCVTIMEO, kServeTimeoutMs);
    set_timeout(peer, SO_SNDTIMEO, kServeTimeoutMs);
    Header header{};
    if (read_all(peer, &header, sizeof header) && header.length <= kMaxHandOverBytes) {
      std::string body(header.length, '\0');
      if (read_all(peer, body.data(), body.size())) hand_over = parse_hand_over(header.kind, body);
    }
    if (hand_over) write_all(peer, &kAcknowledged, 1);
  }
  close(peer);
  if (hand_over) handler_(std::move(hand_over->arguments), std::move(hand_over->working_directory));
}

}  // namespace quorin::platform
