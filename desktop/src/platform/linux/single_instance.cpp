#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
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
constexpr std::size_t kReadChunkBytes = 4096;
// Names of the variables through which a launcher passes its activation token
// (freedesktop XDG activation, then X11 startup notification).
constexpr const char* kActivationTokenVariables[] = {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"};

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
// cannot be read), its command-line arguments as the kernel recorded them, and
// the activation token its launcher gave it.
SecondLaunch this_process_hand_over(std::string activation_token) {
  SecondLaunch hand_over;
  hand_over.activation_token = std::move(activation_token);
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
void hand_over_to_running_instance(const std::string& socket_path, const std::string& activation_token) {
  auto address = socket_address(socket_path);
  if (!address) return;
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      set_timeout(fd, SO_SNDTIMEO, kDeliveryTimeoutMs);
      set_timeout(fd, SO_RCVTIMEO, kDeliveryTimeoutMs);
      const std::string message = format_hand_over_message(this_process_hand_over(activation_token));
      char acknowledged = 0;
      if (write_all(fd, message.data(), message.size())) read_all(fd, &acknowledged, 1);
      close(fd);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(kFindPauseMs));
  }
}

}  // namespace

std::string launcher_activation_token() {
  for (const char* name : kActivationTokenVariables) {
    const char* token = std::getenv(name);
    if (token != nullptr && usable_activation_token(token)) return token;
  }
  return {};
}

// One peer being read: its socket, its watches and what it has sent so far.
struct SingleInstance::Peer {
  SingleInstance* owner = nullptr;
  int fd = -1;
  unsigned watch = 0;
  unsigned silence_timer = 0;
  // The sender gives up after its delivery time-out; a message that takes
  // longer is nobody's any more.
  gint64 deadline_us = 0;
  HandOverReader reader;
};

Result<std::unique_ptr<SingleInstance>> SingleInstance::start(const std::string& identifier,
                                                              SecondInstanceHandler handler,
                                                              std::string activation_token) {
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
    hand_over_to_running_instance(instance->socket_path_, activation_token);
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
  for (auto& peer : peers_) {
    if (peer->watch != 0) g_source_remove(peer->watch);
    if (peer->silence_timer != 0) g_source_remove(peer->silence_timer);
    close(peer->fd);
  }
  if (watch_ != 0) g_source_remove(watch_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

int SingleInstance::on_connection(int, unsigned, void* self) {
  static_cast<SingleInstance*>(self)->accept_peers();
  return G_SOURCE_CONTINUE;
}

// Takes every waiting connection; only peers of this user are read.
void SingleInstance::accept_peers() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const bool same_user =
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid();
    if (!same_user || peers_.size() >= kMaxPeersAtOnce) {
      close(fd);
      continue;
    }
    auto peer = std::make_unique<Peer>();
    peer->owner = this;
    peer->fd = fd;
    peer->deadline_us = g_get_monotonic_time() + gint64{kDeliveryTimeoutMs} * 1000;
    peer->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_peer_readable), peer.get());
    peer->silence_timer = g_timeout_add(kServeReadTimeoutMs, &SingleInstance::on_peer_silent, peer.get());
    peers_.push_back(std::move(peer));
  }
}

// Reads what the peer has sent so far, never waiting for more.
int SingleInstance::on_peer_readable(int fd, unsigned, void* data) {
  auto* peer = static_cast<Peer*>(data);
  char chunk[kReadChunkBytes];
  for (;;) {
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The peer hung up or failed before its message was whole: dropped.
    if (got <= 0 || peer->reader.feed(std::string_view(chunk, static_cast<std::size_t>(got))) !=
                        HandOverReader::State::NeedMore) {
      peer->watch = 0;
      peer->owner->finish(peer);
      return G_SOURCE_REMOVE;
    }
  }
  const gint64 left_us = peer->deadline_us - g_get_monotonic_time();
  if (left_us <= 0) {
    peer->watch = 0;
    peer->owner->finish(peer);
    return G_SOURCE_REMOVE;
  }
  // Each read may wait its full time again, within the message's deadline.
  g_source_remove(peer->silence_timer);
  const auto wait_ms = static_cast<guint>(std::min<gint64>(kServeReadTimeoutMs, (left_us + 999) / 1000));
  peer->silence_timer = g_timeout_add(wait_ms, &SingleInstance::on_peer_silent, peer);
  return G_SOURCE_CONTINUE;
}

int SingleInstance::on_peer_silent(void* data) {
  auto* peer = static_cast<Peer*>(data);
  peer->silence_timer = 0;
  peer->owner->finish(peer);
  return G_SOURCE_REMOVE;
}

void SingleInstance::finish(Peer* peer) {
  if (peer->watch != 0) g_source_remove(peer->watch);
  if (peer->silence_timer != 0) g_source_remove(peer->silence_timer);
  std::optional<SecondLaunch> hand_over;
  if (peer->reader.state() == HandOverReader::State::Complete) {
    hand_over = peer->reader.hand_over();
    // The socket's buffer is empty this early, so one byte never waits.
    (void)send(peer->fd, &kHandOverAcknowledged, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  close(peer->fd);
  std::erase_if(peers_, [peer](const auto& held) { return held.get() == peer; });
  if (hand_over) handler_(std::move(*hand_over));
}

}  // namespace quorin::platform
