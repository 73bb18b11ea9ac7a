#pragma once
// Finds, at build time, a minimal perfect hash for the keys of the built-in
// file table ("hash and displace"): every key's hash picks a bucket, and each
// bucket gets the first displacement that sends all of its keys to free slots.
// The look-up side is core/built_in_files/built_in_key_hash.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorin::tools {

inline constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::size_t> key_of_slot;      // index into the keys, or kNoKey
};

// Absent only when no seed within the search limit works (never seen for the
// sizes of a web build); the keys must be distinct.
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace quorin::tools
