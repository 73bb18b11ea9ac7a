/*
 * Builds the address sets that both URL benchmarks parse, so that their nanoseconds-per-byte
 * figures compare: one set of ordinary addresses in varied forms, and two sets of one address
 * each, grown past a mebibyte through its path or its query. total_bytes gives the byte count that
 * each per-byte rate divides by.
 */
#pragma once
// The addresses both URL benchmarks parse: ours and the page engine's.

#include <string>
#include <vector>

namespace quorin::bench {

struct BenchAddress {
  std::string name;
  std::vector<std::string> addresses;  // parsed in turn, one round per iteration
};

inline constexpr std::size_t kMebibyte = 1 << 20;

inline std::vector<BenchAddress> bench_addresses() {
  // Grows in whole 8-byte "/segment" steps until reaching kMebibyte, so it ends at most 7 bytes
  // past a mebibyte; the query below grows in 10-byte "key=value&" steps and ends with '&'.
  std::string long_path = "https://t1.quorin.test";
  while (long_path.size() < kMebibyte) long_path += "/segment";
  std::string long_query = "https://t1.quorin.test/search?";
  while (long_query.size() < kMebibyte) long_query += "key=value&";
  return {
      {"ordinary",
       {"https://connect.quorin.test/",
        "https://t1.quorin.test/equipment/devices?page=2&pageSize=20",
        "https://t1.quorin.test/api/v1/equipment/devices/8f14e45f-ceea-467f-a7e3-1a2b3c4d5e6f?include=location#detail",
        "quorin://localhost/assets/index-CgXCi_Id.js",
        "https://user:pw@Example.COM:8443/a/b/../c/./d?x=1#frag",
        "https://\u2603.quorin.test/home",
        "http://192.168.0.1/index.html",
        "https://[2001:db8::1]/path"}},
      {"mebibyte_path", {long_path}},
      {"mebibyte_query", {long_query}},
  };
}

// Counts bytes, not characters: the snowman host contributes 3 UTF-8 bytes, as the page's
// TextEncoder counts it.
inline std::size_t total_bytes(const BenchAddress& set) {
  std::size_t bytes = 0;
  for (const auto& address : set.addresses) bytes += address.size();
  return bytes;
}

}  // namespace quorin::bench
