// Driver for the scripted update benchmark (run_update_bench.sh).
//
//   update_bench_driver serve <cert> <key> <dir> <port-file>
//       Serves the files of <dir> over HTTPS on 127.0.0.1, streaming each one
//       from disk, and writes the port it listens on to <port-file>.
//   update_bench_driver download <url> <sha256> <ca-file> <host> <port> <temp-root>
//       Runs the whole update task once and prints one line:
//       "events=N downloaded=N vm_hwm_kib=N result=ok|<text>".

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "core/update/install_desktop_update.hpp"

namespace {

// Runs the two halves of the update benchmark: an HTTPS file server on loopback, and one run of
// the update task against it. serve streams each requested file from disk in blocks of at most 64
// KiB, binds any free loopback port and writes that port to the port file before it starts
// listening. download adds one host address entry of the given host, the given port and the
// loopback address, runs install_desktop_update with a CountingApp in place of the pages, and
// prints the counted events and last progress beside the process's peak memory.
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kBinaryType = "application/octet-stream";
constexpr std::size_t kServeBlockSize = 64 * 1024;
constexpr const char* kDomain = "quorin.test";
constexpr std::string_view kPeakMemoryField = "VmHWM:";

// Counts events the way a page would see them, without keeping them.
class CountingApp final : public quorin::AppHandle {
 public:
  bool emit(std::string_view, const nlohmann::json& payload) override {
    ++events;
    // Only the latest payload's value is kept, so after the run this holds the last progress the
    // task reported; at() throws if a payload has no "downloaded".
    downloaded = payload.at("downloaded").get<std::uint64_t>();
    return true;
  }
  void request_exit(int) override {}
  bool stopping() const override { return false; }

  std::uint64_t events = 0;
  std::uint64_t downloaded = 0;
};

long peak_memory_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind at position 0 is a prefix test; stol skips the spaces after "VmHWM:" and stops at "
    // kB", so "VmHWM:   12345 kB" gives 12345.
    if (line.rfind(kPeakMemoryField, 0) == 0) return std::stol(line.substr(kPeakMemoryField.size()));
  }
  return -1;
}

int serve(const char* cert, const char* key, const std::string& dir, const char* port_file) {
  httplib::SSLServer server(cert, key);
  if (!server.is_valid()) return 1;
  server.Get(R"(/(.+))", [&dir](const httplib::Request& request, httplib::Response& response) {
    // Held by shared_ptr because the content provider below runs after this handler returns and
    // must keep the stream open.
    auto file = std::make_shared<std::ifstream>(dir + "/" + request.matches[1].str(), std::ios::binary);
    if (!*file) {
      response.status = 404;
      return;
    }
    file->seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(file->tellg());
    file->seekg(0);
    response.set_content_provider(size, kBinaryType,
                                  [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    // One buffer per server thread, reused for every block. Each
                                    // call seeks to the asked offset and sends at most
                                    // kServeBlockSize bytes; gcount() makes a short final read
                                    // send only what was read, and httplib calls again for the
                                    // remaining length.
                                    static thread_local std::string block(kServeBlockSize, '\0');
                                    file->seekg(static_cast<std::streamoff>(offset));
                                    const std::size_t wanted = std::min(length, kServeBlockSize);
                                    file->read(block.data(), static_cast<std::streamsize>(wanted));
                                    return sink.write(block.data(), static_cast<std::size_t>(file->gcount()));
                                  });
  });
  // The port file is written only after a successful bind, so a script that waits for it can
  // connect at once; listening starts after that.
  const int port = server.bind_to_any_port(kLoopback);
  if (port <= 0) return 1;
  std::ofstream(port_file) << port << "\n";
  return server.listen_after_bind() ? 0 : 1;
}

int download(const char* url, const char* sha256, const char* ca_file, const char* host, const char* port,
             const char* temp_root) {
  quorin::update::UpdateSettings settings{kDomain, temp_root, ca_file, {}};
  settings.host_addresses.push_back({host, static_cast<std::uint16_t>(std::stoi(port)), kLoopback});
  CountingApp app;
  const auto result = quorin::update::install_desktop_update(app, settings, url, sha256);
  // Read after the task finishes, so the peak covers the whole download.
  std::printf("events=%llu downloaded=%llu vm_hwm_kib=%ld result=%s\n",
              static_cast<unsigned long long>(app.events), static_cast<unsigned long long>(app.downloaded),
              peak_memory_kib(), result.ok() ? "ok" : result.error().text.c_str());
  return result.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 6) return serve(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "download" && argc == 8) return download(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  std::fprintf(stderr, "usage: %s serve CERT KEY DIR PORT_FILE | download URL SHA256 CA HOST PORT TEMP_ROOT\n",
               argv[0]);
  return 2;
}
