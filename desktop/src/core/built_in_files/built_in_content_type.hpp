#pragma once
// The content type of a served built-in file: first the body's leading bytes
// against a list of content signatures, then the request path's extension.

#include <cstdint>
#include <span>
#include <string_view>

namespace quorin {

inline constexpr std::string_view kContentTypeHtml = "text/html";
inline constexpr std::string_view kContentTypePlainText = "text/plain";

// `request_path` is the path as requested (not the key that was served); a
// path ending in ".svg" skips the signatures, since an SVG file may well begin
// like HTML or XML.
std::string_view built_in_content_type(std::string_view request_path, std::span<const std::uint8_t> body);

// The type the leading bytes alone give, or empty when no signature matches.
std::string_view sniff_content_signature(std::span<const std::uint8_t> body);

// The type the extension table gives for the text after the last "." (or for
// the whole path when it holds none); "text/html" for anything unknown.
std::string_view content_type_for_extension(std::string_view request_path);

}  // namespace quorin
