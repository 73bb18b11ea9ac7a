#pragma once
// One running instance per user. The first process holds an exclusive lock
// named after the application identifier + "-sim" and listens on a Unix socket
// beside it; a later process hands its working directory, its arguments and
// its launcher's activation token over through that socket and ends.
//
// The running instance reads each peer without blocking the event loop: a
// peer that is slow, stalls or trickles its bytes costs the window nothing,
// and other peers are served meanwhile.

#include <functional>
#include <memory>
#include <string>

#include "core/common/result.hpp"
#include "platform/linux/hand_over_message.hpp"

namespace quorin::platform {

inline constexpr int kFindAttempts = 40;
inline constexpr int kFindPauseMs = 25;
inline constexpr int kDeliveryTimeoutMs = 10'000;
// The longest a peer may leave the running instance waiting for its next bytes.
inline constexpr int kServeReadTimeoutMs = 2'000;
// Peers read at the same time; more are turned away until one ends. Only
// processes of the same user get this far.
inline constexpr std::size_t kMaxPeersAtOnce = 16;

using SecondInstanceHandler = std::function<void(SecondLaunch hand_over)>;

// The activation token this process's launcher gave it (XDG activation, else
// X11 startup notification), or empty. Read before GTK starts: GTK takes the
// variables out of the environment when it opens the display.
std::string launcher_activation_token();

class SingleInstance {
 public:
  enum class Role { First, Second };

  // Takes the lock, or hands over to the running instance when another
  // process holds it (Role::Second: the caller then ends with exit code 0),
  // passing `activation_token` on. The handler runs on the event loop's
  // thread, once per hand-over.
  static Result<std::unique_ptr<SingleInstance>> start(const std::string& identifier, SecondInstanceHandler handler,
                                                       std::string activation_token);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }

 private:
  struct Peer;
  SingleInstance() = default;
  static int on_connection(int fd, unsigned condition, void* self);
  static int on_peer_readable(int fd, unsigned condition, void* peer);
  static int on_peer_silent(void* peer);
  void accept_peers();
  // Ends the peer's connection; serves its hand-over when it brought one.
  void finish(Peer* peer);

  Role role_ = Role::First;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::string socket_path_;
  SecondInstanceHandler handler_;
  std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace quorin::platform
