#include "test_server.hpp"

#include <chrono>
#include <stdexcept>

namespace quorin::update::testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kBinaryType = "application/octet-stream";
constexpr auto kGenerousWait = std::chrono::seconds(30);
constexpr std::size_t kChunkSize = 1000;
constexpr int kFoundStatus = 302;

}  // namespace

TestServer::TestServer(const TestCertificates& certificates)
    : server_(certificates.cert_file.c_str(), certificates.key_file.c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("test server cannot load its certificate");
  add_routes();
  const int bound = server_.bind_to_any_port(kLoopback);
  if (bound <= 0) throw std::runtime_error("test server cannot listen");
  port_ = static_cast<std::uint16_t>(bound);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

TestServer::~TestServer() {
  release_hold();
  server_.stop();
  thread_.join();
}

std::string TestServer::address(const std::string& host, const std::string& path) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

void TestServer::publish(const std::string& name, std::string body) {
  std::lock_guard lock(mutex_);
  bodies_[name] = std::move(body);
}

std::string TestServer::body(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = bodies_.find(name);
  return found == bodies_.end() ? std::string() : found->second;
}

std::vector<SeenRequest> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TestServer::record(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back({request.path, request.version, request.headers});
}

bool TestServer::wait_for_hold() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kGenerousWait, [this] { return hold_arrived_; });
}

void TestServer::release_hold() {
  std::lock_guard lock(mutex_);
  hold_released_ = true;
  changed_.notify_all();
}

void TestServer::add_routes() {
  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    record(request);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.Get(R"(/file/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(body(request.matches[1]), kBinaryType);
  });
  server_.Get(R"(/chunked/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    auto content = std::make_shared<std::string>(body(request.matches[1]));
    response.set_chunked_content_provider(kBinaryType, [content](std::size_t offset, httplib::DataSink& sink) {
      if (offset < content->size()) {
        const std::size_t length = std::min(kChunkSize, content->size() - offset);
        sink.write(content->data() + offset, length);
      }
      if (offset + kChunkSize >= content->size()) sink.done();
      return true;
    });
  });
  server_.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
  });
  server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    const std::string next = left > 1 ? "/redirect/" + std::to_string(left - 1) : "/file/redirected";
    response.set_redirect(next, kFoundStatus);
  });
  server_.Get(R"(/drop/(\d+)/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const std::size_t sent = std::stoul(request.matches[1]);
    const std::size_t announced = std::stoul(request.matches[2]);
    response.set_content_provider(announced, kBinaryType,
                                  [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= sent) return false;  // hang up mid-body
                                    const std::string part(sent - offset, 'd');
                                    sink.write(part.data(), part.size());
                                    return true;
                                  });
  });
  server_.Get(R"(/hold/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    {
      std::unique_lock lock(mutex_);
      hold_arrived_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, kGenerousWait, [this] { return hold_released_; });
    }
    response.set_content(body(request.matches[1]), kBinaryType);
  });
}

}  // namespace quorin::update::testing
