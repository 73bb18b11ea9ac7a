#pragma once
// The HTTP client of the update download: one GET over HTTP/1.1, TLS checked
// against the system's trust store, redirects followed hop by hop, and the
// final body handed to a sink chunk by chunk as it arrives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"
#include "core/update/proxy_environment.hpp"
#include "core/url/url.hpp"

namespace quorin::update {

inline constexpr std::chrono::seconds kConnectTimeout{20};
// From the start of connecting to the last byte of the body, over every hop.
inline constexpr std::chrono::seconds kTotalTimeout{900};
inline constexpr int kMaxRedirects = 10;

// A fixed address for a host name and port, in place of name resolution.
struct HostAddress {
  std::string host;
  std::uint16_t port = 0;
  std::string address;
};

struct ClientOptions {
  ProxyEnvironment proxies;
  // Asked while the transfer runs, also while it waits for the network; true
  // stops it at once and the download fails. Empty: never stopped.
  std::function<bool()> cancelled;
  // Test seams, empty in the shell: a CA bundle trusted instead of the
  // system's, and fixed addresses for host names. TLS is always verified.
  std::string ca_file;
  std::vector<HostAddress> host_addresses;
};

// Receives the final response's body. Its errors are the page's whole texts
// and end the download at once.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The final response has been accepted; `total` is the length it announces,
  // or 0 when it announces none.
  virtual Result<void> begin(std::uint64_t total) = 0;
  // One chunk of the body, never empty, in order of arrival.
  virtual Result<void> receive(std::string_view chunk) = 0;
};

class DownloadClient {
 public:
  // Fails with the client's own text ("builder error").
  static Result<DownloadClient> build(ClientOptions options);

  DownloadClient(DownloadClient&&) noexcept;
  DownloadClient& operator=(DownloadClient&&) noexcept;
  ~DownloadClient();

  // Requests `address` and streams the final body into `sink`. Fails with the
  // page's whole text ("下载失败：…", "下载中断：…" or the sink's own).
  Result<void> get(const url::Url& address, BodySink& sink);

 private:
  struct Impl;
  explicit DownloadClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// `address` as error texts show it: serialised, without user name or password.
std::string display_address(const url::Url& address);

}  // namespace quorin::update
