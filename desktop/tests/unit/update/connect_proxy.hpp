#pragma once
// A tiny HTTP proxy on loopback that understands CONNECT only: it records the
// requested target, connects to 127.0.0.1 on the target's port and relays
// bytes both ways. It also counts every connection it accepts, so a test can
// point an address at it to prove that nothing was sent.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorin::update::testing {

class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_.load(); }
  // The "host:port" of every CONNECT request seen, in order.
  std::vector<std::string> targets() const;

 private:
  void accept_loop();
  void serve(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace quorin::update::testing
