#pragma once
// The keyed hash behind the built-in file table's perfect hash. The build tool
// that writes the table and the look-up at run time share this one definition,
// so a key always lands in the slot the tool chose for it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorin {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x00000100000001b3ULL;

// The 64-bit finaliser of SplitMix64: spreads every input bit over the output.
constexpr std::uint64_t mix_key_hash(std::uint64_t value) {
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ULL;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebULL;
  value ^= value >> 31;
  return value;
}

// FNV-1a over the key's bytes, started from a seed of the table's own.
constexpr std::uint64_t built_in_key_hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t hash = kFnvOffsetBasis ^ mix_key_hash(seed);
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return mix_key_hash(hash);
}

// First level: which bucket's displacement applies to the key.
constexpr std::size_t built_in_bucket_of(std::uint64_t hash, std::size_t bucket_count) {
  return static_cast<std::size_t>(hash % bucket_count);
}

// Second level: the key's slot, given its bucket's displacement.
constexpr std::size_t built_in_slot_of(std::uint64_t hash, std::uint32_t displacement, std::size_t slot_count) {
  return static_cast<std::size_t>(mix_key_hash(hash ^ (std::uint64_t{displacement} << 32 | displacement)) %
                                  slot_count);
}

}  // namespace quorin
