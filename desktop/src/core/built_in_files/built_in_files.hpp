#pragma once
// The built-in file table: the web client's build output compiled into the
// program as read-only data, one Brotli stream (RFC 7932) per distinct content,
// found by an exact-match perfect hash fixed when the program is built.
//
// Every member is a literal type, so a table written by the build tool is
// constant-initialised: nothing runs, is copied or is decompressed at start-up.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorin {

struct BuiltInFileEntry {
  // The file's path below the build output, with a leading "/"; empty in a
  // slot that holds no file.
  std::string_view key;
  // The file's bytes as one Brotli stream. Identical files share one stream.
  std::string_view stream;
  // The uncompressed size: only a hint for the decoder's first buffer.
  std::size_t size = 0;
};

enum class BuiltInDigestKind { Script, Style };

struct BuiltInScriptDigest {
  BuiltInDigestKind kind = BuiltInDigestKind::Script;
  // "'sha256-" + Base64 of the SHA-256 of the uncompressed file + "'".
  std::string_view text;
};

struct BuiltInFileTable {
  // The perfect hash: the key's hash picks a bucket, the bucket's displacement
  // picks the slot (see built_in_key_hash.hpp).
  std::uint64_t hash_seed = 0;
  std::span<const std::uint32_t> displacements;
  std::span<const BuiltInFileEntry> slots;
  // Sorted in ascending byte order, one per ".js" key.
  std::span<const BuiltInScriptDigest> script_digests;
};

using BuiltInBytes = std::vector<std::uint8_t>;

// The entry whose key is exactly `key` (byte for byte, whole key), or null.
// Costs one hash of the key and at most one key comparison.
const BuiltInFileEntry* find_built_in_entry(const BuiltInFileTable& table, std::string_view key);

// Decompresses one stored stream into a new buffer; absent when the stream
// does not decode completely or has bytes after its end.
std::optional<BuiltInBytes> decompress_built_in_stream(const BuiltInFileEntry& entry);

// The file stored under exactly `key`, decompressed into a buffer owned by the
// caller; absent for an unknown key and for a stream that does not decode.
std::optional<BuiltInBytes> built_in_file(const BuiltInFileTable& table, std::string_view key);

// The script digest list in its stored order; the same for every key.
std::span<const BuiltInScriptDigest> built_in_script_digests(const BuiltInFileTable& table, std::string_view key);

}  // namespace quorin
