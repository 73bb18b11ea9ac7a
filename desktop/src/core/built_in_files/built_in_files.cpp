#include "core/built_in_files/built_in_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "core/built_in_files/built_in_key_hash.hpp"

namespace quorin {
namespace {

// The least the buffer grows by when a stream turns out larger than its hint.
constexpr std::size_t kMinimumDecodeGrowth = 64 * 1024;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPointer = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

const BuiltInFileEntry* find_built_in_entry(const BuiltInFileTable& table, std::string_view key) {
  if (table.displacements.empty() || table.slots.empty()) {
    return nullptr;
  }
  const std::uint64_t hash = built_in_key_hash(key, table.hash_seed);
  const std::uint32_t displacement = table.displacements[built_in_bucket_of(hash, table.displacements.size())];
  const BuiltInFileEntry& entry = table.slots[built_in_slot_of(hash, displacement, table.slots.size())];
  // The one comparison: a key that is not in the table lands on some other
  // key's slot (or an empty one) and fails here.
  return entry.key == key && !entry.key.empty() ? &entry : nullptr;
}

std::optional<BuiltInBytes> decompress_built_in_stream(const BuiltInFileEntry& entry) {
  DecoderPointer decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) {
    return std::nullopt;
  }
  // The hint is one byte larger than the file, so that a complete decode never
  // has to grow the buffer and the decoder can tell the stream's end on its own.
  BuiltInBytes out(entry.size + 1);
  std::size_t available_in = entry.stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(entry.stream.data());
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    produced = static_cast<std::size_t>(next_out - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the data is not one stream.
        if (available_in != 0) {
          return std::nullopt;
        }
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() + std::max(out.size() / 2, kMinimumDecodeGrowth));
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // a truncated stream
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<BuiltInBytes> built_in_file(const BuiltInFileTable& table, std::string_view key) {
  const BuiltInFileEntry* entry = find_built_in_entry(table, key);
  if (entry == nullptr) {
    return std::nullopt;
  }
  // A stream that does not decode counts as an absent file.
  return decompress_built_in_stream(*entry);
}

std::span<const BuiltInScriptDigest> built_in_script_digests(const BuiltInFileTable& table,
                                                             std::string_view /*key*/) {
  return table.script_digests;
}

}  // namespace quorin
