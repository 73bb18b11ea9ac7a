/*
 * Searches for a minimal perfect hash over a key list by trying seeds in turn. For each seed,
 * every key is hashed once and grouped into a bucket by built_in_bucket_of. Buckets are then
 * placed largest first, each taking the lowest displacement whose built_in_slot_of results are
 * distinct free slots. The first seed where every bucket is placed wins, and its displacements and
 * key_of_slot table are returned. The slot table has exactly one slot per key, so a finished table
 * has no empty slot.
 */
#include "perfect_hash_builder.hpp"

#include <algorithm>

#include "core/built_in_files/built_in_key_hash.hpp"

namespace quorin::tools {
namespace {

// Up to 1000 seeds are tried, and each bucket gets up to 2^20 displacements before its seed is
// given up.
constexpr std::uint64_t kSeedAttempts = 1000;
constexpr std::uint32_t kDisplacementAttempts = 1U << 20;

// The bucket keeps its own index because sorting reorders the vector, and the chosen displacement
// must be stored at the bucket's original position.
struct Bucket {
  std::size_t index = 0;
  std::vector<std::size_t> keys;
};

// Tries one displacement for a bucket: all its keys must land on distinct
// slots that are still free. Returns the slots when they do.
std::optional<std::vector<std::size_t>> place_bucket(const Bucket& bucket, const std::vector<std::uint64_t>& hashes,
                                                     std::uint32_t displacement,
                                                     const std::vector<std::size_t>& key_of_slot) {
  std::vector<std::size_t> slots;
  slots.reserve(bucket.keys.size());
  for (const std::size_t key : bucket.keys) {
    // Slot count equals the key count, or 1 for no keys.
    const std::size_t slot = built_in_slot_of(hashes[key], displacement, key_of_slot.size());
    // Rejects a slot held by an earlier bucket and also a slot taken twice within this bucket.
    if (key_of_slot[slot] != kNoKey || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
      return std::nullopt;
    }
    slots.push_back(slot);
  }
  return slots;
}

std::optional<PerfectHash> try_seed(const std::vector<std::string>& keys, std::uint64_t seed) {
  // At least one bucket and slot, so an empty key list still yields a table with one empty slot.
  const std::size_t count = std::max<std::size_t>(keys.size(), 1);
  PerfectHash hash{seed, std::vector<std::uint32_t>(count, 0), std::vector<std::size_t>(count, kNoKey)};

  std::vector<std::uint64_t> hashes;
  std::vector<Bucket> buckets(count);
  for (std::size_t i = 0; i < count; ++i) {
    buckets[i].index = i;
  }
  for (std::size_t key = 0; key < keys.size(); ++key) {
    hashes.push_back(built_in_key_hash(keys[key], seed));
    buckets[built_in_bucket_of(hashes.back(), count)].keys.push_back(key);
  }
  // The largest buckets first, while most slots are still free.
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const Bucket& a, const Bucket& b) { return a.keys.size() > b.keys.size(); });

  for (const Bucket& bucket : buckets) {
    // After the descending sort every empty bucket sits at the end, so the first empty one means
    // all keys are placed.
    if (bucket.keys.empty()) {
      break;
    }
    bool placed = false;
    for (std::uint32_t displacement = 0; displacement < kDisplacementAttempts && !placed; ++displacement) {
      if (auto slots = place_bucket(bucket, hashes, displacement, hash.key_of_slot)) {
        // The returned slots follow the order of bucket.keys, which pairs each slot with its key.
        for (std::size_t i = 0; i < slots->size(); ++i) {
          hash.key_of_slot[(*slots)[i]] = bucket.keys[i];
        }
        hash.displacements[bucket.index] = displacement;
        placed = true;
      }
    }
    // One bucket that fits nowhere discards the whole seed, including the slots already filled.
    if (!placed) {
      return std::nullopt;
    }
  }
  return hash;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  for (std::uint64_t seed = 0; seed < kSeedAttempts; ++seed) {
    if (auto hash = try_seed(keys, seed)) {
      return hash;
    }
  }
  return std::nullopt;
}

}  // namespace quorin::tools
