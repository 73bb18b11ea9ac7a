#include "core/built_in_files/text_decoding.hpp"

#include <cstdint>

namespace quorin {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

enum class DecoderStep { Continue, CodePoint, Error, ErrorRestoreByte };

// https://encoding.spec.whatwg.org/#utf-8-decoder
// NOTE: code points are not assembled: a completed sequence is copied through
// as the bytes it came from, which is the same UTF-8 text.
class Utf8Decoder {
 public:
  DecoderStep handle(std::uint8_t byte) {
    // 3. If UTF-8 bytes needed is 0, then based on byte:
    if (bytes_needed_ == 0) {
      if (byte <= 0x7F) return DecoderStep::CodePoint;  // 0x00 to 0x7F: return a code point whose value is byte.
      if (byte >= 0xC2 && byte <= 0xDF) {               // 0xC2 to 0xDF: set UTF-8 bytes needed to 1.
        bytes_needed_ = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {        // 0xE0 to 0xEF:
        if (byte == 0xE0) lower_boundary_ = 0xA0;       //   1. If byte is 0xE0, set UTF-8 lower boundary to 0xA0.
        if (byte == 0xED) upper_boundary_ = 0x9F;       //   2. If byte is 0xED, set UTF-8 upper boundary to 0x9F.
        bytes_needed_ = 2;                              //   3. Set UTF-8 bytes needed to 2.
      } else if (byte >= 0xF0 && byte <= 0xF4) {        // 0xF0 to 0xF4:
        if (byte == 0xF0) lower_boundary_ = 0x90;       //   1. If byte is 0xF0, set UTF-8 lower boundary to 0x90.
        if (byte == 0xF4) upper_boundary_ = 0x8F;       //   2. If byte is 0xF4, set UTF-8 upper boundary to 0x8F.
        bytes_needed_ = 3;                              //   3. Set UTF-8 bytes needed to 3.
      } else {
        return DecoderStep::Error;                      // Otherwise: return error.
      }
      return DecoderStep::Continue;                     // Return continue.
    }
    // 4. If byte is not in the range UTF-8 lower boundary to UTF-8 upper
    //    boundary, inclusive, then reset the decoder, restore byte to ioQueue
    //    and return error.
    if (byte < lower_boundary_ || byte > upper_boundary_) {
      reset();
      return DecoderStep::ErrorRestoreByte;
    }
    // 5. Set UTF-8 lower boundary to 0x80 and UTF-8 upper boundary to 0xBF.
    lower_boundary_ = kDefaultLowerBoundary;
    upper_boundary_ = kDefaultUpperBoundary;
    // 7. Increase UTF-8 bytes seen by one.
    // 8. If UTF-8 bytes seen is not equal to UTF-8 bytes needed, return continue.
    if (++bytes_seen_ != bytes_needed_) {
      return DecoderStep::Continue;
    }
    // 10. Set UTF-8 code point, UTF-8 bytes needed, and UTF-8 bytes seen to 0.
    // 11. Return a code point whose value is code point.
    reset();
    return DecoderStep::CodePoint;
  }

  // 1. If byte is end-of-queue and UTF-8 bytes needed is not 0, set UTF-8
  //    bytes needed to 0 and return error.
  bool ends_in_error() const { return bytes_needed_ != 0; }

 private:
  static constexpr std::uint8_t kDefaultLowerBoundary = 0x80;
  static constexpr std::uint8_t kDefaultUpperBoundary = 0xBF;

  void reset() {
    bytes_needed_ = 0;
    bytes_seen_ = 0;
    lower_boundary_ = kDefaultLowerBoundary;
    upper_boundary_ = kDefaultUpperBoundary;
  }

  int bytes_needed_ = 0;
  int bytes_seen_ = 0;
  std::uint8_t lower_boundary_ = kDefaultLowerBoundary;
  std::uint8_t upper_boundary_ = kDefaultUpperBoundary;
};

}  // namespace

bool is_valid_utf8(std::string_view input) {
  Utf8Decoder decoder;
  for (const char c : input) {
    const DecoderStep step = decoder.handle(static_cast<std::uint8_t>(c));
    if (step == DecoderStep::Error || step == DecoderStep::ErrorRestoreByte) {
      return false;
    }
  }
  return !decoder.ends_in_error();
}

std::string decode_utf8_with_replacement(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  Utf8Decoder decoder;
  std::size_t sequence_start = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    switch (decoder.handle(static_cast<std::uint8_t>(input[i]))) {
      case DecoderStep::Continue:
        ++i;
        break;
      case DecoderStep::CodePoint:
        ++i;
        output.append(input.substr(sequence_start, i - sequence_start));
        sequence_start = i;
        break;
      case DecoderStep::Error:
        ++i;
        output.append(kReplacementCharacter);
        sequence_start = i;
        break;
      case DecoderStep::ErrorRestoreByte:
        // The byte that broke the sequence is read again as a fresh start.
        output.append(kReplacementCharacter);
        sequence_start = i;
        break;
    }
  }
  if (decoder.ends_in_error()) {
    output.append(kReplacementCharacter);
  }
  return output;
}

}  // namespace quorin
