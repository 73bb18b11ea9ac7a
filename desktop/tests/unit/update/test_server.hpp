#pragma once
// The HTTPS server the update downloads from in tests: loopback only, with a
// certificate for the test domain, and one route per kind of answer.
//
//   /file/<name>             a published body with Content-Length
//   /chunked/<name>          the same body in chunks, without Content-Length
//   /status/<code>           an empty answer with that status
//   /redirect/<n>            n redirects in a row, then /file/redirected
//   /drop/<sent>/<announced> announces <announced> bytes, sends <sent>, hangs up
//   /hold/<name>             waits for release_hold(), then serves the body

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_tls.hpp"

namespace quorin::update::testing {

struct SeenRequest {
  std::string path;
  std::string version;
  httplib::Headers headers;
};

class TestServer {
 public:
  explicit TestServer(const TestCertificates& certificates);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://<host>:<port><path>".
  std::string address(const std::string& host, const std::string& path) const;

  void publish(const std::string& name, std::string body);
  std::vector<SeenRequest> requests() const;

  // Blocks until a /hold request has arrived (true), or the wait times out.
  bool wait_for_hold();
  void release_hold();

 private:
  void add_routes();
  std::string body(const std::string& name) const;
  void record(const httplib::Request& request);

  httplib::SSLServer server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> bodies_;
  std::vector<SeenRequest> requests_;
  bool hold_arrived_ = false;
  bool hold_released_ = false;
};

}  // namespace quorin::update::testing
