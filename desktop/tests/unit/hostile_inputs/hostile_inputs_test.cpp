// Inputs built to make the core hang, recurse off the stack or read outside
// its buffers: URL patterns whose backtracking match would be exponential,
// addresses of a mebibyte, and icons whose header sizes wrap in 32 bits. Each
// must give its ordinary answer; CTest's time-out on this test stands for
// "finishes fast" (timings belong to the benchmarks).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config/window_icon.hpp"
#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"
#include "core/url/url.hpp"
#include "core/url_pattern/url_pattern.hpp"
#include "../config/ico_writer.hpp"

namespace quorin {
namespace {

using url_pattern::UrlPattern;
using url_pattern::UrlPatternInit;

constexpr std::size_t kMebibyte = 1 << 20;

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

UrlPatternInit pathname_init(std::string pathname) {
  UrlPatternInit init;
  init.pathname = std::move(pathname);
  return init;
}

// The verdict of the shell's own permissions on a page address.
bool admitted(std::string_view address) {
  static const PermissionTable table = std::move(PermissionTable::build("quorin.test")).value();
  return table.allows(operations::kDesktopNotify, "main", PageVerdict::classify(table, address));
}

// --- Icons: an ICO directory with one DIB entry whose header says what we like.
using test_support::Bytes;
using test_support::put_u16;
using test_support::put_u32;

struct DibHeader {
  std::uint32_t header_size = 40;
  std::int32_t width = 32;
  std::int32_t double_height = 64;
  std::uint16_t bits = 8;
  std::uint32_t colours_used = 0;
};

// The header, then `body` bytes of 0xFF (palette indices far outside any
// small palette, full mask bits).
Bytes crafted_icon(const DibHeader& dib, std::size_t body) {
  Bytes image;
  put_u32(image, dib.header_size);
  put_u32(image, static_cast<std::uint32_t>(dib.width));
  put_u32(image, static_cast<std::uint32_t>(dib.double_height));
  put_u16(image, 1);
  put_u16(image, dib.bits);
  put_u32(image, 0);  // no compression
  for (int field = 0; field < 3; ++field) put_u32(image, 0);
  put_u32(image, dib.colours_used);
  put_u32(image, 0);
  image.insert(image.end(), body, 0xFF);
  return test_support::make_ico({{32, dib.bits, std::move(image)}});
}

bool icon_refused(const Bytes& ico) { return !decode_window_icon(ico, {32, 32}).ok(); }

struct HostileCase {
  const char* name;
  std::function<bool()> holds;  // the ordinary answer came back
};

TEST(HostileInputs, FinishWithTheirOrdinaryAnswer) {
  const std::string long_path = "/" + repeat("a", kMebibyte);
  const HostileCase cases[] = {
      // URL Pattern: runs of "*" and "**=" make a backtracking engine explode.
      {"constructor string of 16 '*' against a base",
       [] {
         auto pattern = UrlPattern::create(repeat("*", 16), "https://example.com");
         return pattern.ok() && *pattern->test(std::string("https://example.com/") + repeat("a", 18) + "=");
       }},
      {"constructor string of 64 '*' as the protocol",
       [] {
         auto pattern = UrlPattern::create(repeat("*", 64) + "://example.com/*");
         return pattern.ok() && *pattern->test(std::string("https://example.com/x")) &&
                !*pattern->test(std::string("https://example.org/x"));
       }},
      {"'**=' against '/' and 18 'a'",
       [] {
         auto pattern = UrlPattern::create(pathname_init("**="));
         return pattern.ok() && !*pattern->test(pathname_init("/" + repeat("a", 18)));
       }},
      {"'**=' against '/' and 100,000 'a'",
       [] {
         auto pattern = UrlPattern::create(pathname_init("**="));
         return pattern.ok() && !*pattern->test(pathname_init("/" + repeat("a", 100000)));
       }},
      {"exec of a repeated group on a 1 MiB path",
       [&] {
         auto pattern = UrlPattern::create(pathname_init("/:segment*"));
         if (!pattern.ok()) return false;
         auto match = pattern->exec(pathname_init(repeat("/ab", kMebibyte / 3)));
         return match.ok() && match->has_value();
       }},
      {"test of a nested regexp group on a 1 MiB path",
       [&] {
         auto pattern = UrlPattern::create(pathname_init("/((?:a|aa)+)b"));
         return pattern.ok() && !*pattern->test(pathname_init(long_path));
       }},
      {"regexp groups nested 100,000 deep",
       [] {
         auto pattern = UrlPattern::create(pathname_init("/(" + repeat("(?:", 100000) + "a" + repeat(")", 100000) + ")"));
         return pattern.ok() && *pattern->test(pathname_init("/a"));
       }},
      {"classes nested 100,000 deep",
       [] { return !UrlPattern::create(pathname_init("/(" + repeat("[", 100000) + "a" + repeat("]", 100000) + ")")).ok(); }},
      // Addresses of a mebibyte, parsed and judged.
      {"1 MiB path", [&] { return admitted("https://t1.quorin.test" + long_path); }},
      {"1 MiB query", [] { return admitted("https://t1.quorin.test/?" + repeat("q=1&", kMebibyte / 4)); }},
      {"1 MiB fragment", [] { return admitted("https://t1.quorin.test/#" + repeat("f", kMebibyte)); }},
      {"1 MiB of dot segments", [] { return admitted("https://t1.quorin.test/" + repeat("../", kMebibyte / 3)); }},
      {"1 MiB ASCII host", [] { return admitted("https://" + repeat("a.", kMebibyte / 2) + "quorin.test/"); }},
      {"1 MiB non-ASCII host",
       [] { return admitted("https://" + repeat("\u2603.", kMebibyte / 4) + "quorin.test/"); }},
      {"1 MiB of '@' in the authority", [] { return admitted("https://" + repeat("@", kMebibyte) + "quorin.test/"); }},
      {"1 MiB IPv6-like host", [] { return !url::parse("https://[" + repeat("1:", kMebibyte / 2) + "]/").ok(); }},
      // Icons whose sizes wrap in 32 bits, or that claim more than they hold.
      {"icon palette count wraps", [] { return icon_refused(crafted_icon({.colours_used = 0x40000001}, 4096)); }},
      // 2^27 pixels of 32 bits make a colour row of 2^32 bytes, 0 in 32 bits;
      // the body holds the mask row (2^24 bytes) and nothing more.
      {"icon row stride wraps",
       [] { return icon_refused(crafted_icon({.width = 0x08000000, .double_height = 2, .bits = 32}, 1 << 24)); }},
      {"icon header size past the end", [] { return icon_refused(crafted_icon({.header_size = 0xFFFFFFF0}, 64)); }},
      {"icon height beyond its data",
       [] { return icon_refused(crafted_icon({.width = 1, .double_height = 0x7FFFFFFE, .bits = 32}, 64)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds());
  }
}

}  // namespace
}  // namespace quorin
