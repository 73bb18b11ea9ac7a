#pragma once
// The request handler of the built-in content address: every request the page
// view makes below it is answered from the built-in file table and from
// nothing else. Method, request headers and body play no part.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/built_in_files/built_in_files.hpp"

namespace quorin {

inline constexpr std::uint16_t kStatusOk = 200;
inline constexpr std::uint16_t kStatusInternalServerError = 500;
inline constexpr std::string_view kHeaderAccessControlAllowOrigin = "Access-Control-Allow-Origin";
inline constexpr std::string_view kHeaderContentType = "Content-Type";
inline constexpr std::string_view kAssetNotFoundPrefix = "asset not found: ";

struct BuiltInResponse {
  std::uint16_t status = kStatusOk;
  // In the order they are sent: "Access-Control-Allow-Origin", "Content-Type".
  std::vector<std::pair<std::string, std::string>> headers;
  BuiltInBytes body;

  // The value of the first header named `name` (exact spelling), or empty.
  std::string_view header(std::string_view name) const;
};

// `request_address` is the request's full address; `window_origin` the origin
// of the address the requesting window was created on (window_origin_of).
BuiltInResponse serve_built_in_content(const BuiltInFileTable& table, std::string_view request_address,
                                       std::string_view window_origin);

}  // namespace quorin
