#include "core/built_in_files/serve_built_in_content.hpp"

#include <array>
#include <optional>

#include "core/built_in_files/built_in_content_address.hpp"
#include "core/built_in_files/built_in_content_type.hpp"
#include "core/built_in_files/built_in_file_key.hpp"
#include "core/built_in_files/text_decoding.hpp"
#include "core/url/percent_encoding.hpp"

namespace quorin {
namespace {

constexpr std::string_view kAddressEnd = "?#";
constexpr char kPathSeparator = '/';
constexpr std::string_view kEntryPagePath = "index.html";
constexpr std::string_view kEntryPageKey = "/index.html";
constexpr std::string_view kHtmlSuffix = ".html";
constexpr std::string_view kDirectoryIndexSuffix = "/index.html";

// The path below the built-in content address, with query and fragment cut
// off; empty for the bare address and for any address not below it.
std::string_view raw_path_of(std::string_view request_address) {
  const std::string_view address = request_address.substr(0, request_address.find_first_of(kAddressEnd));
  if (address.size() > kBuiltInContentAddress.size() && address.starts_with(kBuiltInContentAddress)) {
    return address.substr(kBuiltInContentAddress.size());
  }
  return {};
}

// The request path P: the raw path without one final and one leading "/",
// percent-decoded, with every invalid UTF-8 sequence turned into U+FFFD.
std::string request_path_of(std::string_view raw_path) {
  if (raw_path.ends_with(kPathSeparator)) {
    raw_path.remove_suffix(1);
  }
  std::string path = decode_utf8_with_replacement(url::percent_decode(raw_path));
  if (path.empty()) {
    return std::string(kEntryPagePath);
  }
  if (path.front() == kPathSeparator) {
    path.erase(0, 1);
  }
  return path;
}

struct ServedFile {
  std::string key;
  BuiltInBytes bytes;
};

// The four look-ups, in the order they are tried.
enum class LookUp { File, HtmlPage, DirectoryIndex, EntryPage };
constexpr std::array kLookUpOrder{LookUp::File, LookUp::HtmlPage, LookUp::DirectoryIndex, LookUp::EntryPage};

std::string candidate_key(const std::string& request_path, LookUp look_up) {
  switch (look_up) {
    case LookUp::File:
      return built_in_file_key(request_path);
    case LookUp::HtmlPage:
      return built_in_file_key(request_path + std::string(kHtmlSuffix));
    case LookUp::DirectoryIndex:
      return built_in_file_key(request_path + std::string(kDirectoryIndexSuffix));
    case LookUp::EntryPage:
      break;
  }
  return std::string(kEntryPageKey);
}

// The file itself, then an ".html" page of that name, then the directory's
// index page, and last the entry page: single-page routes all end there. A
// file whose stream does not decode counts as absent.
std::optional<ServedFile> look_up_served_file(const BuiltInFileTable& table, const std::string& request_path) {
  for (const LookUp look_up : kLookUpOrder) {
    std::string key = candidate_key(request_path, look_up);
    if (std::optional<BuiltInBytes> bytes = built_in_file(table, key)) {
      return ServedFile{std::move(key), std::move(*bytes)};
    }
  }
  return std::nullopt;
}

std::string_view as_text(const BuiltInBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// HTML goes out as UTF-8 text: any invalid sequence becomes U+FFFD. Valid
// files (the usual case) keep their buffer untouched.
void make_valid_utf8(BuiltInBytes& bytes) {
  if (is_valid_utf8(as_text(bytes))) {
    return;
  }
  const std::string text = decode_utf8_with_replacement(as_text(bytes));
  bytes.assign(text.begin(), text.end());
}

BuiltInResponse make_response(std::uint16_t status, std::string_view window_origin, std::string_view content_type,
                              BuiltInBytes body) {
  BuiltInResponse response;
  response.status = status;
  response.headers = {
      {std::string(kHeaderAccessControlAllowOrigin), std::string(window_origin)},
      {std::string(kHeaderContentType), std::string(content_type)},
  };
  response.body = std::move(body);
  return response;
}

}  // namespace

std::string_view BuiltInResponse::header(std::string_view name) const {
  for (const auto& [header_name, value] : headers) {
    if (header_name == name) {
      return value;
    }
  }
  return {};
}

BuiltInResponse serve_built_in_content(const BuiltInFileTable& table, std::string_view request_address,
                                       std::string_view window_origin) {
  const std::string request_path = request_path_of(raw_path_of(request_address));
  std::optional<ServedFile> served = look_up_served_file(table, request_path);
  if (!served) {
    // Only reachable when the entry page itself does not decode.
    const std::string message = std::string(kAssetNotFoundPrefix) + request_path;
    return make_response(kStatusInternalServerError, window_origin, kContentTypePlainText,
                         BuiltInBytes(message.begin(), message.end()));
  }
  if (served->key.ends_with(kHtmlSuffix)) {
    make_valid_utf8(served->bytes);
  }
  const std::string_view content_type = built_in_content_type(request_path, served->bytes);
  return make_response(kStatusOk, window_origin, content_type, std::move(served->bytes));
}

}  // namespace quorin
