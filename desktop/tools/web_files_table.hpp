#pragma once
// The built-in file table as the build tool assembles it from a build output
// directory: compressed streams (identical files stored once), the keys with
// their stream, the script digest list and the perfect hash over the keys.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "perfect_hash_builder.hpp"

namespace quorin::tools {

// RFC 7932 settings of the stored streams: the best compression and a 22-bit
// window (4 MiB), which the decoder's default limits accept.
inline constexpr int kBrotliQuality = 11;
inline constexpr int kBrotliWindowBits = 22;

struct StoredStream {
  std::string compressed;
  std::size_t uncompressed_size = 0;
};

struct TableFile {
  std::string key;  // "/" + the path below the build output, as written there
  std::size_t stream = 0;
};

struct WebFilesTable {
  std::vector<StoredStream> streams;
  std::vector<TableFile> files;             // sorted by key
  std::vector<std::string> script_digests;  // sorted by bytes
  PerfectHash hash;                         // key_of_slot indexes `files`
};

// "'sha256-" + standard Base64 (RFC 4648) of the SHA-256 of `bytes` + "'".
std::string script_digest_of(const std::string& bytes);

// Reads every regular file below `dist`. Fails when the directory is missing,
// holds no "/index.html" (the request handler's last fallback) or a file
// cannot be read or compressed.
Result<WebFilesTable> build_web_files_table(const std::filesystem::path& dist);

}  // namespace quorin::tools
