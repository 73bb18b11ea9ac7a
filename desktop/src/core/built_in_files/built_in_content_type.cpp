/*
 * Chooses the content type of a served built-in file. The body's leading bytes are tried first
 * against an ordered table of binary signatures, then against three text forms (an HTML opening
 * tag, an XML declaration, a script start line); only when none match does the extension table
 * decide, and a request path ending in ".svg" skips the body checks entirely. Every result is a
 * view of a constant here or in the header, so it stays valid after the call.
 */
#include "core/built_in_files/built_in_content_type.hpp"

#include <array>
#include <cstddef>

namespace quorin {
namespace {

// Compared by ends_with, which is case-sensitive: a path ending in ".SVG" is still sniffed.
constexpr std::string_view kSvgSuffix = ".svg";
constexpr char kExtensionDot = '.';
constexpr std::string_view kContentTypeXml = "text/xml";
constexpr std::string_view kContentTypeShellScript = "text/x-shellscript";

// A signature matches when every byte of `magic` equals the body's byte at
// `offset + i`, except where `mask` is '\0' (a byte that may be anything).
struct ByteSignature {
  // Where in the body the magic starts; the body must hold at least offset plus the magic's
  // length.
  std::size_t offset;
  std::string_view magic;
  // When not empty it must be at least as long as magic, since it is indexed by the same position.
  std::string_view mask;  // empty: every byte counts
  std::string_view type;
};

using namespace std::string_view_literals;

// Binary formats with fixed leading bytes, checked in this order before the
// three text forms. Each signature holds a non-text byte or four and more
// fixed bytes, so that no text file of the build output is taken for one.
constexpr std::array kByteSignatures{
    // Executables and other program files.
    ByteSignature{0, "\x7F" "ELF"sv, {}, "application/x-executable"},
    ByteSignature{0, "\0asm"sv, {}, "application/wasm"},
    ByteSignature{0, "dex\n"sv, {}, "application/vnd.android.dex"},
    // E-books.
    ByteSignature{60, "BOOKMOBI"sv, {}, "application/x-mobipocket-ebook"},
    // Images.
    ByteSignature{0, "\x89PNG"sv, {}, "image/png"},
    ByteSignature{0, "\0\0\x01\0"sv, {}, "image/vnd.microsoft.icon"},
    ByteSignature{0, "\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    ByteSignature{0, "GIF8"sv, {}, "image/gif"},
    ByteSignature{0, "RIFF\0\0\0\0WEBP"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "image/webp"},
    ByteSignature{0, "II*\0"sv, {}, "image/tiff"},
    ByteSignature{0, "MM\0*"sv, {}, "image/tiff"},
    ByteSignature{4, "ftypavif"sv, {}, "image/avif"},
    // Video.
    ByteSignature{4, "ftypisom"sv, {}, "video/mp4"},
    ByteSignature{4, "ftypmp42"sv, {}, "video/mp4"},
    ByteSignature{0, "\x1A\x45\xDF\xA3"sv, {}, "video/webm"},
    // Audio.
    ByteSignature{0, "OggS"sv, {}, "audio/ogg"},
    ByteSignature{0, "fLaC"sv, {}, "audio/x-flac"},
    ByteSignature{0, "RIFF\0\0\0\0WAVE"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "audio/x-wav"},
    // Fonts.
    ByteSignature{0, "wOFF"sv, {}, "font/woff"},
    ByteSignature{0, "wOF2"sv, {}, "font/woff2"},
    ByteSignature{0, "\0\x01\0\0\0"sv, {}, "font/ttf"},
    ByteSignature{0, "OTTO\0"sv, {}, "font/otf"},
    // Documents and archives.
    ByteSignature{0, "%PDF"sv, {}, "application/pdf"},
    ByteSignature{0, "{\\rtf"sv, {}, "application/rtf"},
    ByteSignature{0, "PK\x03\x04"sv, {}, "application/zip"},
    ByteSignature{0, "\x1F\x8B\x08"sv, {}, "application/gzip"},
    ByteSignature{0, "7z\xBC\xAF\x27\x1C"sv, {}, "application/x-7z-compressed"},
    ByteSignature{0, "Rar!\x1A\x07"sv, {}, "application/vnd.rar"},
    ByteSignature{0, "\xFD" "7zXZ\0"sv, {}, "application/x-xz"},
    ByteSignature{257, "ustar"sv, {}, "application/x-tar"},
    ByteSignature{0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, {}, "application/x-ole-storage"},
};

// The tags of the HTML signature, compared without regard to letter case after
// any leading white space, and followed by a space or ">".
constexpr std::array kHtmlSignatureTags{
    "<!DOCTYPE HTML"sv, "<HTML"sv, "<HEAD"sv, "<SCRIPT"sv, "<IFRAME"sv, "<H1"sv, "<DIV"sv,  "<FONT"sv, "<TABLE"sv,
    "<A"sv,             "<STYLE"sv, "<TITLE"sv, "<B"sv,     "<BODY"sv,   "<BR"sv, "<P"sv,   "<!--"sv,
};
// Unlike the HTML tags, this and the script start are matched with exact case and with no white
// space skipped.
constexpr std::string_view kXmlDeclaration = "<?xml";
constexpr std::string_view kShellScriptStart = "#!";

// The extension is stored without its dot and compared exactly, so "CSS" matches no entry.
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Searched in order and the first equal extension wins.
constexpr std::array kExtensionTable{
    ExtensionType{"css", "text/css"},           ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},          ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},           ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},     ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},  ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},          ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"},    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};
constexpr std::string_view kUnknownExtensionType = kContentTypeHtml;

// The length check comes first, so a short body never reads past its end; the tar signature at
// offset 257 with five magic bytes needs at least 262 bytes.
bool matches(const ByteSignature& signature, std::span<const std::uint8_t> body) {
  if (body.size() < signature.offset + signature.magic.size()) {
    return false;
  }
  for (std::size_t i = 0; i < signature.magic.size(); ++i) {
    // With no mask every bit counts; a mask byte of zero clears both sides, so that body byte
    // always matches.
    const auto mask = signature.mask.empty() ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(signature.mask[i]);
    if ((body[signature.offset + i] & mask) != (static_cast<std::uint8_t>(signature.magic[i]) & mask)) {
      return false;
    }
  }
  return true;
}

// Only these five bytes are skipped before the tags; a vertical tab stops the skipping.
bool is_html_white_space(std::uint8_t byte) {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

// Only ASCII letters change; bytes of 0x80 and above are left as they are, so no locale is
// involved.
std::uint8_t to_ascii_upper(std::uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

// The expected text must already be upper-case, as every tag in the table is.
bool starts_with_ignoring_case(std::span<const std::uint8_t> body, std::string_view upper_text) {
  if (body.size() < upper_text.size()) {
    return false;
  }
  for (std::size_t i = 0; i < upper_text.size(); ++i) {
    if (to_ascii_upper(body[i]) != static_cast<std::uint8_t>(upper_text[i])) {
      return false;
    }
  }
  return true;
}

// For "  <p>" the blanks are skipped, "<P" matches and the next byte is ">", so it is HTML;
// "<pre>" fails because "r" follows "<P", and a body that ends right after a tag fails because the
// closing byte is required.
bool is_html(std::span<const std::uint8_t> body) {
  std::size_t start = 0;
  while (start < body.size() && is_html_white_space(body[start])) {
    ++start;
  }
  const auto rest = body.subspan(start);
  for (const std::string_view tag : kHtmlSignatureTags) {
    // The tag must be followed by a byte that ends it: a space or ">".
    if (rest.size() > tag.size() && starts_with_ignoring_case(rest, tag) &&
        (rest[tag.size()] == ' ' || rest[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

// Compares bytes exactly as they are, with no case folding.
bool starts_with(std::span<const std::uint8_t> body, std::string_view text) {
  return body.size() >= text.size() &&
         std::string_view(reinterpret_cast<const char*>(body.data()), text.size()) == text;
}

}  // namespace

// The first signature in table order wins; an empty body matches nothing and gives an empty
// result.
std::string_view sniff_content_signature(std::span<const std::uint8_t> body) {
  for (const ByteSignature& signature : kByteSignatures) {
    if (matches(signature, body)) {
      return signature.type;
    }
  }
  // The three text forms come last.
  if (is_html(body)) return kContentTypeHtml;
  if (starts_with(body, kXmlDeclaration)) return kContentTypeXml;
  if (starts_with(body, kShellScriptStart)) return kContentTypeShellScript;
  return {};
}

// The last dot anywhere in the path is used, so "/app.js" gives "js" and text/javascript, while
// "/dir.v2/readme" gives "v2/readme", matches nothing and falls back to text/html.
std::string_view content_type_for_extension(std::string_view request_path) {
  const std::size_t dot = request_path.rfind(kExtensionDot);
  const std::string_view extension = dot == std::string_view::npos ? request_path : request_path.substr(dot + 1);
  for (const ExtensionType& entry : kExtensionTable) {
    if (entry.extension == extension) {
      return entry.type;
    }
  }
  return kUnknownExtensionType;
}

// A matching body wins over the extension: "/data.json" whose body starts with "<div>" is served
// as text/html.
std::string_view built_in_content_type(std::string_view request_path, std::span<const std::uint8_t> body) {
  if (!request_path.ends_with(kSvgSuffix)) {
    if (const std::string_view sniffed = sniff_content_signature(body); !sniffed.empty()) {
      return sniffed;
    }
  }
  return content_type_for_extension(request_path);
}

}  // namespace quorin
