#include "connect_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace quorin::update::testing {
namespace {

// Bounds how long a thread keeps running after stopping_ is set.
constexpr int kPollIntervalMs = 50;
constexpr std::size_t kRelayBufferSize = 16384;
// A head without its blank line within 8 KiB is refused.
constexpr std::size_t kMaxRequestHead = 8192;
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kConnectMethod = "CONNECT ";
constexpr std::string_view kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
    // test process; the loop covers partial sends.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Copies bytes between the two sockets until either side closes or the proxy stops.
void relay(int a, int b, const std::atomic<bool>& stopping) {
  std::array<char, kRelayBufferSize> buffer{};
  std::array<pollfd, 2> fds{{{a, POLLIN, 0}, {b, POLLIN, 0}}};
  while (!stopping.load()) {
    if (::poll(fds.data(), fds.size(), kPollIntervalMs) < 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // POLLHUP and POLLERR also lead to recv, which then returns 0 or fails and ends the relay.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) return;
      // 1 - i picks the other socket, so data read from either side goes to its peer.
      if (!send_all(fds[1 - i].fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return;
    }
  }
}

}  // namespace

ConnectProxy::ConnectProxy() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("proxy cannot listen");
  }
  // The kernel chose the port at bind; getsockname reads it back.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  stopping_.store(true);
  // The acceptor is joined first, since only its thread appends to workers_.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  ::close(listener_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::accept_loop() {
  pollfd waiting{listener_, POLLIN, 0};
  while (!stopping_.load()) {
    // A timeout or a poll error just loops back to recheck stopping_.
    if (::poll(&waiting, 1, kPollIntervalMs) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Counted before serve runs, so a client that never sends a request still counts.
    ++connections_;
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void ConnectProxy::serve(int client) {
  std::string head;
  std::array<char, kRelayBufferSize> buffer{};
  while (head.find(kHeadEnd) == std::string::npos && head.size() < kMaxRequestHead) {
    const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
    if (got <= 0) break;
    head.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // Anything but a complete head starting with "CONNECT " closes the client with no reply and no
  // record.
  if (head.rfind(kConnectMethod, 0) != 0 || head.find(kHeadEnd) == std::string::npos) {
    ::close(client);
    return;
  }
  // The text between "CONNECT " and the next space: "CONNECT dl.quorin.test:443 HTTP/1.1" gives
  // "dl.quorin.test:443".
  const std::string target = head.substr(kConnectMethod.size(), head.find(' ', kConnectMethod.size()) -
                                                                     kConnectMethod.size());
  {
    std::lock_guard lock(mutex_);
    targets_.push_back(target);
  }
  // Only the port after the last colon is used; the host name is ignored and the proxy always
  // connects to loopback.
  const auto port = static_cast<std::uint16_t>(std::stoi(target.substr(target.rfind(':') + 1)));
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  // The 200 reply is sent only after the upstream connects; otherwise the client is closed without
  // any reply.
  if (upstream >= 0 && ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send_all(client, kEstablished)) {
    relay(client, upstream, stopping_);
  }
  if (upstream >= 0) ::close(upstream);
  ::close(client);
}

}  // namespace quorin::update::testing
