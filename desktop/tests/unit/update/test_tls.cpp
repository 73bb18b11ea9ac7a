#include "test_tls.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quorin::update::testing {
namespace {

constexpr const char* kValidDays = "2";
constexpr const char* kKeyAlgorithm = "ec";
constexpr const char* kCurve = "ec_paramgen_curve:prime256v1";

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

std::string make_temp_dir() {
  std::string pattern = "/tmp/quorin-update-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TestCertificates make_test_certificates(const std::string& dir) {
  TestCertificates files{dir + "/ca.crt", dir + "/server.crt", dir + "/server.key"};
  const std::string ca_key = dir + "/ca.key";
  const std::string request = dir + "/server.csr";
  const std::string extensions = dir + "/server.ext";
  std::ofstream(extensions) << "subjectAltName=" << kCertificateNames << "\n"
                            << "basicConstraints=CA:FALSE\n"
                            << "extendedKeyUsage=serverAuth\n";

  const std::string key_options = std::string("-newkey ") + kKeyAlgorithm + " -pkeyopt " + kCurve + " -nodes";
  run("openssl req -x509 " + key_options + " -keyout " + ca_key + " -out " + files.ca_file + " -days " +
      kValidDays + " -subj /CN=Quorin-Update-Test-CA");
  run("openssl req " + key_options + " -keyout " + files.key_file + " -out " + request +
      " -subj /CN=quorin.test");
  run("openssl x509 -req -in " + request + " -CA " + files.ca_file + " -CAkey " + ca_key +
      " -CAcreateserial -days " + kValidDays + " -extfile " + extensions + " -out " + files.cert_file);
  return files;
}

}  // namespace quorin::update::testing
