#pragma once
// URLs as the WHATWG URL Standard parses and serialises them. `Url` holds the
// serialised components; parse() runs the basic URL parser, optionally
// against a base URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::url {

struct Url {
  std::string scheme;                   // lower-case, without ":"
  std::string username, password;
  std::optional<std::string> host;      // serialised host ("example.com", "[::1]", "1.2.3.4")
  std::optional<std::uint16_t> port;    // absent when default or none
  std::string path;                     // serialised path ("/a/b" or opaque path)
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The URL serializer's output (the href), fragment included.
  std::string href() const;
  // Whether the path is opaque ("mailto:x", "data:..."): no host and a path
  // that does not start with "/".
  bool has_opaque_path() const;
};

// Parses `input` as the basic URL parser does, relative to `base` when given.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace quorin::url
