// The URL parser on any bytes, alone and against a base URL. A URL that
// parses must serialise to an address that parses back to the same URL.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/url/url.hpp"

namespace {

void check_round_trip(const quorin::url::Url& url) {
  const std::string href = url.href();
  auto again = quorin::url::parse(href);
  if (!again || again->href() != href) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = quorin::url::parse(input)) check_round_trip(*url);
  static const quorin::url::Url base = *quorin::url::parse("https://t1.quorin.test/a/b?c#d");
  if (auto url = quorin::url::parse(input, &base)) check_round_trip(*url);
  return 0;
}
