#pragma once
// A throw-away certificate authority and a server certificate for the test
// domain, made with the openssl command in a temporary directory.

#include <string>

namespace quorin::update::testing {

struct TestCertificates {
  std::string ca_file;
  std::string cert_file;
  std::string key_file;
};

// Names the certificate covers: the domain, one level of wildcard, and one
// deeper name for the deep-subdomain case.
inline constexpr const char* kCertificateNames =
    "DNS:quorin.test,DNS:*.quorin.test,DNS:deep.sub.quorin.test";

// Creates the files below `dir`; aborts the test program when openssl fails.
TestCertificates make_test_certificates(const std::string& dir);

// A fresh private directory below the system's temporary directory.
std::string make_temp_dir();

}  // namespace quorin::update::testing
