/*
 * Builds the table from a build directory. It lists every regular file under it, keyed by "/" plus
 * its generic relative path in key order, and requires "/index.html". It reads each file, takes a
 * digest of each ".js" key, and gives identical bytes one shared stream index. Distinct contents
 * are Brotli-compressed in parallel, one async task each, and gathered in order so that stream i
 * holds distinct_contents[i]. A perfect hash is then built over the keys in files order, so
 * key_of_slot indexes files. Any failure returns the first Error and no table.
 */
#include "web_files_table.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <future>
#include <iterator>
#include <map>

namespace quorin::tools {
namespace {

constexpr std::string_view kEntryPageKey = "/index.html";
constexpr std::string_view kScriptSuffix = ".js";
constexpr std::string_view kDigestPrefix = "'sha256-";
constexpr std::string_view kDigestSuffix = "'";
constexpr char kKeySeparator = '/';

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Error{"cannot open " + path.string()};
  }
  // Reads the whole file into memory as raw bytes.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() is checked, because reaching end of file sets eof and fail, which are expected
  // here.
  if (in.bad()) {
    return Error{"cannot read " + path.string()};
  }
  return bytes;
}

Result<std::string> brotli_compress(const std::string& bytes) {
  // A zero bound from BrotliEncoderMaxCompressedSize is treated as a failure by the out.empty()
  // check.
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t out_size = out.size();
  if (out.empty() ||
      BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &out_size,
                            reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
    return Error{"Brotli compression failed"};
  }
  // Shrinks the worst-case buffer to the size the encoder actually wrote.
  out.resize(out_size);
  return out;
}

// Every regular file below `dist` with its key, in key order.
Result<std::map<std::string, std::filesystem::path>> list_files(const std::filesystem::path& dist) {
  std::error_code error;
  if (!std::filesystem::is_directory(dist, error)) {
    return Error{"not a directory: " + dist.string()};
  }
  std::map<std::string, std::filesystem::path> files;
  // increment(error) does not throw, and the loop stops on the first error, which is reported
  // below.
  for (auto it = std::filesystem::recursive_directory_iterator(dist, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) {
      // For example, dist/assets/app.js becomes "/assets/app.js", with '/' on every platform. The
      // map keeps the keys sorted.
      files.emplace(kKeySeparator + it->path().lexically_relative(dist).generic_string(), it->path());
    }
  }
  if (error) {
    return Error{"cannot walk " + dist.string() + ": " + error.message()};
  }
  return files;
}

}  // namespace

std::string script_digest_of(const std::string& bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
  // Four Base64 characters per three bytes, rounded up, and the final NUL.
  std::array<unsigned char, (SHA256_DIGEST_LENGTH + 2) / 3 * 4 + 1> base64{};
  // EVP_EncodeBlock returns the length without the NUL, so the NUL is not copied into the string.
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
  return std::string(kDigestPrefix) + std::string(reinterpret_cast<const char*>(base64.data()), length) +
         std::string(kDigestSuffix);
}

Result<WebFilesTable> build_web_files_table(const std::filesystem::path& dist) {
  auto listed = list_files(dist);
  if (!listed) {
    return listed.error();
  }
  if (!listed->contains(std::string(kEntryPageKey))) {
    // substr(1) drops the leading slash, giving "no index.html in ...".
    return Error{"no " + std::string(kEntryPageKey.substr(1)) + " in " + dist.string()};
  }

  WebFilesTable table;
  std::map<std::string, std::size_t> stream_of_content;  // identical files share a stream
  std::vector<std::string> distinct_contents;
  for (const auto& [key, path] : *listed) {
    auto bytes = read_file(path);
    if (!bytes) {
      return bytes.error();
    }
    if (key.ends_with(kScriptSuffix)) {
      table.script_digests.push_back(script_digest_of(*bytes));
    }
    // emplace never overwrites, so repeated content gets the first file's stream index, and only
    // the first copy is moved into distinct_contents.
    const auto [it, inserted] = stream_of_content.emplace(*bytes, distinct_contents.size());
    if (inserted) {
      distinct_contents.push_back(std::move(*bytes));
    }
    table.files.push_back(TableFile{key, it->second});
  }
  // Digests are sorted by their own text, not by file key.
  std::sort(table.script_digests.begin(), table.script_digests.end());

  // Quality 11 is slow on large scripts; the streams are independent.
  std::vector<std::future<Result<std::string>>> compressions;
  for (const std::string& content : distinct_contents) {
    // The reference capture holds because distinct_contents is not changed again before every
    // get().
    compressions.push_back(std::async(std::launch::async, [&content] { return brotli_compress(content); }));
  }
  for (std::size_t i = 0; i < compressions.size(); ++i) {
    // On an early return, the remaining futures from std::async still block in their destructors
    // until their tasks finish.
    auto compressed = compressions[i].get();
    if (!compressed) {
      return compressed.error();
    }
    // The uncompressed size comes from the original bytes at the same index.
    table.streams.push_back(StoredStream{std::move(*compressed), distinct_contents[i].size()});
  }

  // Keys are taken in files order, so each slot of the hash is an index into table.files.
  std::vector<std::string> keys;
  for (const TableFile& file : table.files) {
    keys.push_back(file.key);
  }
  auto hash = build_perfect_hash(keys);
  if (!hash) {
    return Error{"no perfect hash found for the keys of " + dist.string()};
  }
  table.hash = std::move(*hash);
  return table;
}

}  // namespace quorin::tools
