/*
 * Holds an OpenSSL digest context behind an opaque State, hashes each chunk as it is passed in,
 * and writes the finished digest as lower-case hexadecimal. digest_matches then compares that text
 * with the expected one, ignoring letter case.
 */
#include "core/update/sha256_digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <stdexcept>

namespace quorin::update {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0f;

char lower_ascii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

// The context is freed with State, which is also destroyed when the constructor throws after
// creating it.
struct Sha256Digest::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256Digest::Sha256Digest() : state_(std::make_unique<State>()) {
  // Without a digest context nothing can be verified; construction cannot go on.
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256Digest::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  std::string hex;
  hex.reserve(static_cast<std::size_t>(length) * 2);
  // Each byte becomes two digits, high nibble first; the byte 0x3f gives "3f".
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHexDigits[digest[i] >> kNibbleBits]);
    hex.push_back(kHexDigits[digest[i] & kNibbleMask]);
  }
  return hex;
}

bool digest_matches(std::string_view actual_hex, std::string_view expected_hex) {
  // Texts of different lengths never match, so a digest of the wrong size fails before any
  // character is compared.
  if (actual_hex.size() != expected_hex.size()) return false;
  for (std::size_t i = 0; i < actual_hex.size(); ++i) {
    if (lower_ascii(actual_hex[i]) != lower_ascii(expected_hex[i])) return false;
  }
  return true;
}

}  // namespace quorin::update
