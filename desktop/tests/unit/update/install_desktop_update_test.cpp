// The whole update task against a real HTTPS server on loopback: address and
// digest checks, the streamed download with its events, every failure text,
// the installer file left behind, proxies, and the hand-over to the installer.

#include "core/update/install_desktop_update.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "connect_proxy.hpp"
#include "core/update/installer_file.hpp"
#include "core/update/sha256_digest.hpp"
#include "core/update/update_module.hpp"
#include "fake_app.hpp"
#include "test_server.hpp"
#include "test_tls.hpp"

namespace quorin::update {
namespace {

namespace fs = std::filesystem;
using testing::ConnectProxy;
using testing::expect_progress_events;
using testing::FakeApp;
using testing::LastEvent;
using testing::TestCertificates;
using testing::TestServer;

// The domain the settings allow; every accepted address must be this domain or one of its
// subdomains.
constexpr const char* kDomain = "quorin.test";
constexpr const char* kHost = "dl.quorin.test";
constexpr const char* kLoopback = "127.0.0.1";
// Used where an empty body must pass verification, and elsewhere as a well-formed digest for
// requests that fail before the check.
constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// Well-formed, but the tests expect no published body to match it, so a download runs to the end
// and then fails verification.
constexpr const char* kWrongDigest = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr std::size_t kLargeBody = 300 * 1024;
constexpr auto kGenerousWait = std::chrono::seconds(30);
// All of these are cleared for the suite, so a proxy in the caller's environment cannot reroute
// the test downloads.
constexpr const char* kProxyVariables[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy",
                                           "ALL_PROXY",   "all_proxy",   "NO_PROXY",   "no_proxy"};

// Lowercase hex, in the form the tests pass as the expected digest.
std::string digest_of(const std::string& bytes) {
  Sha256Digest digest;
  digest.update(bytes);
  return digest.finish_hex();
}

std::string upper(std::string text) {
  // The unsigned char cast keeps toupper defined for bytes above 0x7F.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string patterned_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The i/251 term shifts the pattern every 251 bytes, so it does not repeat every 256: byte 251
  // is (1757 + 1) & 0xff = 0xDE.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

// A stand-in installer: writes its arguments, one per line, to `marker`. The
// comment padding makes it span several chunks.
std::string installer_script(const std::string& marker, std::size_t padding) {
  // The script prints each argument on its own line into `marker`. The final line starts with '#',
  // so the padding is a shell comment that only grows the file.
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker + "'\n#" + std::string(padding, 'x') + "\n";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened gives an empty string.
  content << in.rdbuf();
  return content.str();
}

// Waits for another process to write `path`, for at most a generous time.
bool wait_for_file(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (std::chrono::steady_clock::now() < deadline) {
    // Waits for content, not only for the file, since the installer may have created the marker
    // without having written it yet.
    if (fs::exists(path) && !read_file(path).empty()) return true;
    std::this_thread::yield();
  }
  return false;
}

// Binds port 0 and closes the socket again, giving a loopback port the kernel just handed out and
// that nothing listens on afterwards.
std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Sets environment variables for one test and removes them afterwards.
class ScopedEnvironment {
 public:
  void set(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
    names_.push_back(name);
  }
  ~ScopedEnvironment() {
    // Unsets instead of restoring; the suite setup already cleared the proxy variables, so unset
    // is their state before the test.
    for (const auto& name : names_) ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::string> names_;
};

class InstallDesktopUpdateTest : public ::testing::Test {
 protected:
  // Certificates and server are shared by every test in the suite. They are created in dependency
  // order, because the server needs the certificates.
  static void SetUpTestSuite() {
    for (const char* name : kProxyVariables) ::unsetenv(name);
    certificate_dir_ = new std::string(testing::make_temp_dir());
    certificates_ = new TestCertificates(testing::make_test_certificates(*certificate_dir_));
    server_ = new TestServer(*certificates_);
  }
  static void TearDownTestSuite() {
    // The server goes first, while the certificate files it uses still exist.
    delete server_;
    fs::remove_all(*certificate_dir_);
    delete certificates_;
    delete certificate_dir_;
  }

  // Each test gets its own root for the private download directory, so installer files never carry
  // over between tests.
  void SetUp() override { temp_root_ = testing::make_temp_dir(); }
  void TearDown() override { fs::remove_all(temp_root_); }

  UpdateSettings settings(std::uint16_t port) const {
    UpdateSettings result{kDomain, temp_root_, certificates_->ca_file, {}};
    for (const char* host : {"quorin.test", "dl.quorin.test", "deep.sub.quorin.test"}) {
      result.host_addresses.push_back({host, port, kLoopback});
    }
    return result;
  }
  UpdateSettings settings() const { return settings(server_->port()); }

  Result<void> install(const std::string& url, const std::string& sha256) {
    // Uses the fixture's app_, so events and exit codes collect there across calls within one
    // test.
    return install_desktop_update(app_, settings(), url, sha256);
  }

  std::string url(const std::string& path, const std::string& host = kHost) const {
    return server_->address(host, path);
  }
  std::string private_dir() const { return private_download_dir(temp_root_); }
  std::string installer_path() const { return private_dir() + "/" + std::string(kInstallerFileName); }
  std::string marker_path() const { return temp_root_ + "/installer-arguments"; }

  // Publishes a stand-in installer under a name of this test and returns its address.
  std::string publish_installer(const std::string& route, const std::string& name, std::string* body,
                                std::size_t padding = kLargeBody / 10) {
    *body = installer_script(marker_path(), padding);
    // The published body is also returned through `body`, so the caller can hash exactly what the
    // server sends.
    server_->publish(name, *body);
    return url(route + name);
  }

  static std::string* certificate_dir_;
  static TestCertificates* certificates_;
  static TestServer* server_;
  std::string temp_root_;
  FakeApp app_;
};

// Null until SetUpTestSuite runs.
std::string* InstallDesktopUpdateTest::certificate_dir_ = nullptr;
TestCertificates* InstallDesktopUpdateTest::certificates_ = nullptr;
TestServer* InstallDesktopUpdateTest::server_ = nullptr;

void expect_error(const Result<void>& result, const std::string& text) {
  // On success this ASSERT returns from the helper before error() is touched.
  ASSERT_FALSE(result.ok()) << "expected: " << text;
  EXPECT_EQ(result.error().text, text);
}

TEST_F(InstallDesktopUpdateTest, RefusedArgumentsSendNothingAndTouchNothing) {
  // Every host below is mapped to a listener that counts connections.
  ConnectProxy counter;
  // Every host name, including the lookalikes added below, points at the counter, so any
  // connection attempt would show in connections().
  UpdateSettings mapped = settings(counter.port());
  for (const char* host : {"evilquorin.test", "quorin.test.", "127.0.0.1"}) {
    mapped.host_addresses.push_back({host, counter.port(), kLoopback});
  }
  const std::string port = std::to_string(counter.port());
  // Has the right length and hex characters, so only the address makes the first cases fail.
  const std::string good_digest(64, 'a');
  struct Case {
    std::string url;
    std::string sha256;
    std::string text;
  } cases[] = {
      {"http://dl.quorin.test:" + port + "/installer.exe", good_digest, "更新地址不合法"},
      {"https://evilquorin.test:" + port + "/installer.exe", good_digest, "更新地址不合法"},
      {"https://quorin.test.:" + port + "/installer.exe", good_digest, "更新地址不合法"},
      {"https://127.0.0.1:" + port + "/installer.exe", good_digest, "更新地址不合法"},
      {"not an address", good_digest, "更新地址不合法"},
      {"http://dl.quorin.test:" + port + "/installer.exe", "short", "更新地址不合法"},
      {"https://dl.quorin.test:" + port + "/installer.exe", " " + good_digest, "安装包校验值不合法"},
      {"https://dl.quorin.test:" + port + "/installer.exe", good_digest + " ", "安装包校验值不合法"},
      {"https://dl.quorin.test:" + port + "/installer.exe", "", "安装包校验值不合法"},
  };
  // The cases cover a non-HTTPS scheme, a lookalike domain, a trailing dot, an IP literal, text
  // that is no address, and digests with spaces or no characters. The http case with "short" gets
  // the address error, so the address is checked before the digest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " / " + c.sha256);
    expect_error(install_desktop_update(app_, mapped, c.url, c.sha256), c.text);
  }
  // Refusal comes before any connection, event or directory creation.
  EXPECT_EQ(counter.connections(), 0);
  EXPECT_TRUE(app_.events().empty());
  EXPECT_FALSE(fs::exists(private_dir()));
}

TEST_F(InstallDesktopUpdateTest, VerifiedInstallerIsStartedSilentlyAndExitIsRequested) {
  struct Case {
    std::string name;
    std::string host;
    bool upper_case_address;
    bool upper_case_digest;
  } cases[] = {
      {"plain", "dl.quorin.test", false, false},
      {"capitals", "dl.quorin.test", true, true},
      {"domain-itself", "quorin.test", false, false},
      {"deep-subdomain", "deep.sub.quorin.test", false, false},
      {"credentials", "someone:s3cret@dl.quorin.test", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh FakeApp per case keeps events and exit codes per case, while temp_root_ is shared,
    // so the marker is removed at the end of each case.
    FakeApp app;
    std::string body;
    publish_installer("/file/", "installer-" + c.name, &body);
    std::string address = url("/file/installer-" + c.name, c.host);
    // Only the scheme, credentials, host and port are upper-cased; the path keeps the name it was
    // published under.
    if (c.upper_case_address) address = upper(address.substr(0, address.find("/file/"))) + "/file/installer-" + c.name;
    const std::string digest = c.upper_case_digest ? upper(digest_of(body)) : digest_of(body);

    const auto result = install_desktop_update(app, settings(), address, digest);
    ASSERT_TRUE(result.ok()) << result.error().text;
    // The body is served with its length, so total equals size in every progress event.
    expect_progress_events(app.events(), body.size(), body.size(), LastEvent::Installing);
    EXPECT_EQ(app.exit_codes(), std::vector<int>{0});
    ASSERT_TRUE(wait_for_file(marker_path()));
    // Exactly one argument, /S, reached the installer.
    EXPECT_EQ(read_file(marker_path()), "/S\n");
    EXPECT_EQ(read_file(installer_path()), body);
    struct stat info {};
    ASSERT_EQ(::stat(installer_path().c_str(), &info), 0);
    // The saved installer has mode 0700: owner read, write and execute, nothing for others.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    fs::remove(marker_path());
  }
}

TEST_F(InstallDesktopUpdateTest, SendsOnePlainHttp11GetWithBasicAuthFromTheAddress) {
  const std::string name = "request-shape";
  server_->publish(name, "x");
  // Counting from `before` isolates this request from those of earlier tests on the shared server.
  const auto before = server_->requests().size();
  // The wrong digest lets the request go out in full without launching anything.
  expect_error(install(url("/file/" + name, "user:p%40ss@dl.quorin.test"), kWrongDigest), "安装包校验失败，请重试");
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), before + 1);
  const auto& request = requests.back();
  EXPECT_EQ(request.path, "/file/" + name);
  EXPECT_EQ(request.version, "HTTP/1.1");
  // The client sends no User-Agent header.
  EXPECT_EQ(request.headers.count("User-Agent"), 0u);
  ASSERT_EQ(request.headers.count("Accept"), 1u);
  EXPECT_EQ(request.headers.find("Accept")->second, "*/*");
  ASSERT_EQ(request.headers.count("Authorization"), 1u);
  // "user:p@ss"
  EXPECT_EQ(request.headers.find("Authorization")->second, "Basic dXNlcjpwQHNz");
}

TEST_F(InstallDesktopUpdateTest, BodyWithoutLengthReportsTotalZeroThenTheDownloadedSize) {
  std::string body;
  // Larger than one chunk of the client (256 KiB), so that it arrives in several.
  const std::string address = publish_installer("/chunked/", "chunked-installer", &body, 4 * kLargeBody);
  const auto result = install(address, digest_of(body));
  ASSERT_TRUE(result.ok()) << result.error().text;
  // With total 0, the progress events carry total 0, and the final event carries the size as its
  // total.
  expect_progress_events(app_.events(), body.size(), 0, LastEvent::Installing);
  EXPECT_GT(app_.events().size(), 2u) << "a chunked body arrives in several chunks";
  EXPECT_TRUE(wait_for_file(marker_path()));
}

TEST_F(InstallDesktopUpdateTest, EmptyBodyHashesZeroBytesAndReachesTheLaunch) {
  server_->publish("empty", "");
  // An empty file is no program the kernel can start.
  expect_error(install(url("/file/empty"), kEmptyDigest), "无法启动安装程序：Exec format error (os error 8)");
  // Zero bytes produce no progress event, only the one for installing.
  ASSERT_EQ(app_.events().size(), 1u);
  EXPECT_EQ(app_.events()[0].payload, R"({"downloaded":0,"status":"installing","total":0})");
  EXPECT_TRUE(app_.exit_codes().empty());
  // The launch fails after verification, so no exit is requested and the file stays.
  EXPECT_TRUE(fs::exists(installer_path())) << "a verified installer stays when it cannot be started";
}

TEST_F(InstallDesktopUpdateTest, WrongDigestDownloadsEverythingThenDeletesTheFile) {
  const std::string body = patterned_bytes(kLargeBody);
  server_->publish("wrong-digest", body);
  expect_error(install(url("/file/wrong-digest"), kWrongDigest), "安装包校验失败，请重试");
  // The whole body is downloaded and reported before the digest check fails, and only then is the
  // file deleted.
  expect_progress_events(app_.events(), body.size(), body.size(), LastEvent::None);
  EXPECT_FALSE(fs::exists(installer_path()));
  EXPECT_TRUE(app_.exit_codes().empty());
}

TEST_F(InstallDesktopUpdateTest, ErrorStatusNamesTheStatusAndCreatesNoFile) {
  struct Case {
    int status;
    std::string phrase;
  } cases[] = {
      {404, "HTTP status client error (404 Not Found)"},
      {400, "HTTP status client error (400 Bad Request)"},
      {503, "HTTP status server error (503 Service Unavailable)"},
      {410, "HTTP status client error (410 Gone)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string address = url("/status/" + std::to_string(c.status));
    // The text carries the status phrase and the address, and the status is checked before any
    // file is created.
    expect_error(install(address, kEmptyDigest), "下载失败：" + c.phrase + " for url (" + address + ")");
  }
  EXPECT_TRUE(app_.events().empty());
  EXPECT_FALSE(fs::exists(installer_path()));
}

TEST_F(InstallDesktopUpdateTest, RequestThatCannotBeSentNamesTheAddress) {
  UpdateSettings untrusted = settings();
  untrusted.ca_file.clear();  // the system's trust store does not know the test CA
  // Mapped to loopback like the others, but nothing listens there.
  const std::uint16_t closed_port_number = unused_port();
  const std::string closed = "https://dl.quorin.test:" + std::to_string(closed_port_number) + "/file/x";
  const UpdateSettings closed_port = settings(closed_port_number);
  struct Case {
    std::string name;
    UpdateSettings settings;
    std::string url;
  } cases[] = {
      {"untrusted certificate", untrusted, url("/file/x")},
      {"nothing listening", closed_port, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An untrusted certificate and a refused connection give the same text, naming the address
    // asked for.
    expect_error(install_desktop_update(app_, c.settings, c.url, kEmptyDigest),
                 "下载失败：error sending request for url (" + c.url + ")");
  }
  EXPECT_TRUE(app_.events().empty());
}

TEST_F(InstallDesktopUpdateTest, FollowsTenRedirectsButNotEleven) {
  const std::string body = patterned_bytes(4096);
  server_->publish("redirected", body);
  // Ten redirects reach the body, which is then checked against the digest.
  expect_error(install(url("/redirect/10"), kWrongDigest), "安装包校验失败，请重试");
  expect_progress_events(app_.events(), body.size(), body.size(), LastEvent::None);

  FakeApp fresh;
  expect_error(install_desktop_update(fresh, settings(), url("/redirect/11"), kWrongDigest),
               "下载失败：error following redirect for url (" + url("/redirect/1") + ")");
  EXPECT_TRUE(fresh.events().empty());
}

TEST_F(InstallDesktopUpdateTest, DroppedConnectionKeepsThePartialFileUntilTheNextCall) {
  // The assertions below show the server announced 20000 bytes and stopped after 5000; the partial
  // file keeps those 5000.
  expect_error(install(url("/drop/5000/20000"), kEmptyDigest), "下载中断：error decoding response body");
  EXPECT_EQ(fs::file_size(installer_path()), 5000u);
  expect_progress_events(app_.events(), 5000, 20000, LastEvent::None);

  // The next call starts again from byte 0.
  expect_error(install(url("/drop/10/100"), kEmptyDigest), "下载中断：error decoding response body");
  // The file is truncated and written again from the start: 10 bytes, not 5010.
  EXPECT_EQ(fs::file_size(installer_path()), 10u);
}

TEST_F(InstallDesktopUpdateTest, InstallerThatCannotBeCreatedIsReported) {
  server_->publish("small", "abc");
  const std::string elsewhere = temp_root_ + "/elsewhere";
  const std::string elsewhere_file = elsewhere + "/target";
  // The parent of the private directory, replaced by a link in one case.
  const std::string program_dir = fs::path(private_dir()).parent_path();
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string text;
  } cases[] = {
      {"a directory in the installer's place",
       [&] {
         fs::create_directories(private_dir());
         fs::permissions(private_dir(), fs::perms(0700));
         fs::create_directory(installer_path());
       },
       "无法写入更新包：Is a directory (os error 21)"},
      {"a link in the private directory's place",
       [&] {
         fs::create_directories(program_dir);
         fs::create_directory_symlink(elsewhere, private_dir());
       },
       "无法写入更新包：Not a directory (os error 20)"},
      {"a link in the program directory's place",
       [&] {
         fs::remove_all(program_dir);
         fs::create_directory_symlink(elsewhere, program_dir);
       },
       "无法写入更新包：Not a directory (os error 20)"},
      {"a link in the installer's place",
       [&] {
         fs::create_directories(private_dir());
         fs::permissions(private_dir(), fs::perms(0700));
         fs::create_symlink(elsewhere_file, installer_path());
       },
       "无法写入更新包：Too many levels of symbolic links (os error 40)"},
      {"a private directory that others may enter",
       [&] {
         fs::create_directories(private_dir());
         fs::permissions(private_dir(), fs::perms(0755));
       },
       "无法写入更新包：Permission denied (os error 13)"},
  };
  fs::create_directories(elsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (fs::is_symlink(program_dir)) fs::remove(program_dir);
    // Each case starts from a missing program directory before planting its own obstacle.
    fs::remove_all(program_dir);
    c.prepare();
    // Each case plants something on the installer's path and expects the matching OS error in the
    // text.
    expect_error(install(url("/file/small"), kEmptyDigest), c.text);
  }
  EXPECT_TRUE(app_.events().empty());
  // The link target stays empty, so nothing was written through any planted link.
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing is written through a planted link";
}

TEST_F(InstallDesktopUpdateTest, FailedWriteIsReported) {
  const std::string body = patterned_bytes(kLargeBody);
  server_->publish("too-large", body);
  // A file size limit makes the kernel refuse the write part-way.
  constexpr rlim_t kFileSizeLimit = 64 * 1024;
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // With SIGXFSZ ignored, a write over the limit fails with EFBIG instead of the signal ending the
  // test process.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = kFileSizeLimit;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  const auto result = install(url("/file/too-large"), kEmptyDigest);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  expect_error(result, "写入更新包失败：File too large (os error 27)");
  // The file holds exactly the bytes written before the limit stopped the write.
  EXPECT_EQ(fs::file_size(installer_path()), kFileSizeLimit);
}

TEST_F(InstallDesktopUpdateTest, ProxiesComeFromTheEnvironmentInEitherCase) {
  const std::string body = patterned_bytes(8192);
  server_->publish("proxied", body);
  // The client asks the proxy for the host name and port, not for the loopback address.
  const std::string target = std::string(kHost) + ":" + std::to_string(server_->port());
  // Each variable is tried alone, in upper and lower case. The wrong digest shows the whole body
  // came through the tunnel.
  for (const char* variable : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    SCOPED_TRACE(variable);
    ConnectProxy proxy;
    ScopedEnvironment environment;
    environment.set(variable, proxy.address());
    expect_error(install(url("/file/proxied"), kWrongDigest), "安装包校验失败，请重试");
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{target});
  }
  for (const char* variable : {"NO_PROXY", "no_proxy"}) {
    SCOPED_TRACE(variable);
    ConnectProxy proxy;
    ScopedEnvironment environment;
    environment.set("HTTPS_PROXY", proxy.address());
    // kDomain in NO_PROXY bypasses the proxy even with HTTPS_PROXY set, so the proxy sees no
    // connection.
    environment.set(variable, kDomain);
    expect_error(install(url("/file/proxied"), kWrongDigest), "安装包校验失败，请重试");
    EXPECT_EQ(proxy.connections(), 0);
  }
}

TEST_F(InstallDesktopUpdateTest, QuittingStopsADownloadThatWaitsForTheServer) {
  server_->publish("held-until-quit", patterned_bytes(1024));
  auto task = std::async(std::launch::async, [&] {
    return install_desktop_update(app_, settings(), url("/hold/held-until-quit"), kWrongDigest);
  });
  // Ensures the request has reached the server before the stop, so the task is blocked waiting on
  // it.
  ASSERT_TRUE(server_->wait_for_hold());
  app_.begin_stopping();
  // The server still holds its answer: only the stop can end the task now.
  ASSERT_EQ(task.wait_for(kGenerousWait), std::future_status::ready);
  EXPECT_FALSE(task.get().ok());
  // Released only after the check, so the server's held request can end.
  server_->release_hold();
  EXPECT_TRUE(app_.events().empty());
  EXPECT_TRUE(app_.exit_codes().empty());
}

TEST_F(InstallDesktopUpdateTest, SecondCallWhileOneRunsIsRefused) {
  const std::string body = patterned_bytes(1024);
  server_->publish("held", body);
  FakeApp first_app;
  auto first = std::async(std::launch::async, [&] {
    return install_desktop_update(first_app, settings(), url("/hold/held"), kWrongDigest);
  });
  ASSERT_TRUE(server_->wait_for_hold());
  // A second call fails at once with its own text and sends no events to app_.
  expect_error(install(url("/file/held"), digest_of(body)), "已有更新正在下载，请稍候");
  EXPECT_TRUE(app_.events().empty());
  server_->release_hold();
  // After the release, the first call completes normally and fails only on the digest, with full
  // progress.
  expect_error(first.get(), "安装包校验失败，请重试");
  expect_progress_events(first_app.events(), body.size(), body.size(), LastEvent::None);
}

TEST_F(InstallDesktopUpdateTest, TheProgramRunsTheTaskFromTheUpdateModule) {
  std::string body;
  const std::string address = publish_installer("/file/", "from-module", &body);
  const std::string missing = temp_root_ + "/no-such-module.so";
  // A refused request loads nothing: the checks come first, in the task's order.
  expect_error(install_desktop_update_from_module(missing, app_, settings(), "http://dl.quorin.test/x", "short"),
               "更新地址不合法");
  expect_error(install_desktop_update_from_module(missing, app_, settings(), address, "short"),
               "安装包校验值不合法");
  // A module that cannot be loaded fails like a client that cannot be built.
  expect_error(install_desktop_update_from_module(missing, app_, settings(), address, digest_of(body)),
               "无法创建下载连接：builder error");
  EXPECT_TRUE(app_.events().empty());

  // With the real module path, the full task runs as in the direct tests.
  const auto result = install_desktop_update_from_module(QUORIN_UPDATE_MODULE, app_, settings(), address, digest_of(body));
  ASSERT_TRUE(result.ok()) << result.error().text;
  expect_progress_events(app_.events(), body.size(), body.size(), LastEvent::Installing);
  EXPECT_EQ(app_.exit_codes(), std::vector<int>{0});
  ASSERT_TRUE(wait_for_file(marker_path()));
  EXPECT_EQ(read_file(marker_path()), "/S\n");
}

}  // namespace
}  // namespace quorin::update
