#include "core/built_in_files/built_in_content_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string kIco = "\0\0\x01\0\x01\0\x10\x10"s;

TEST(BuiltInContentType, SignaturesDecideBeforeTheExtension) {
  struct Case {
    std::string_view path;
    std::string body;
    std::string_view type;
  };
  const Case cases[] = {
      {"favicon.ico", kIco, "image/vnd.microsoft.icon"},
      {"icon-192.png", kPng, "image/png"},
      {"logo", kPng, "image/png"},
      {"assets/x.js", kPng, "image/png"},
      {"favicon.ico", kPng, "image/png"},
      {"index.html", "<!DOCTYPE html>\n<html>", "text/html"},
      {"index.json", " \t\r\n\f<!doctype HTML>", "text/html"},
      {"a.js", "<html>", "text/html"},
      {"a.js", "<Body class=x>", "text/html"},
      {"a.js", "<br>", "text/html"},
      {"a.js", "<a href=x>", "text/html"},
      {"a.js", "<!-- note -->", "text/html"},
      {"a.js", "<p>", "text/html"},
      {"a.css", "<script>", "text/html"},
      // A tag must end with a space or ">".
      {"a.js", "<bx>", "text/javascript"},
      {"a.js", "<p", "text/javascript"},
      {"a.js", "<html5>", "text/javascript"},
      {"a.js", "<!DOCTYPE", "text/javascript"},
      {"a.js", "x <html>", "text/javascript"},
      {"feed.js", "<?xml version=\"1.0\"?>", "text/xml"},
      {"run.js", "#!/bin/sh\n", "text/x-shellscript"},
      {"pack.js", "PK\x03\x04rest", "application/zip"},
      {"doc.txt", "%PDF-1.7", "application/pdf"},
      {"photo.bin", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"font.css", "wOF2....", "font/woff2"},
      {"image.txt", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"sound.txt", "RIFF\x10\0\0\0WAVEfmt "s, "audio/x-wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " / " + c.body);
    EXPECT_EQ(built_in_content_type(c.path, bytes(c.body)), c.type);
  }
}

TEST(BuiltInContentType, SvgPathsSkipTheSignatures) {
  struct Case {
    std::string_view path;
    std::string body;
    std::string_view type;
  };
  const Case cases[] = {
      {"brand/wechat.svg", "<!-- mark --><svg/>", "image/svg+xml"},
      {"brand/wechat.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
      {"brand/wechat.svg", kPng, "image/svg+xml"},
      // Only the path's own ending counts.
      {"brand/wechat.svg.js", "<!-- mark -->", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(built_in_content_type(c.path, bytes(c.body)), c.type);
  }
}

TEST(BuiltInContentType, ExtensionTableWithoutAMatchingSignature) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"assets/index-Djugtcrf.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.csv", "text/csv"},
      {"a.html", "text/html"},
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"assets/index-CgXCi_Id.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"manifest.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.bin", "application/octet-stream"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      // The extension follows the last "."; no "." makes the whole path the
      // extension; unknown extensions (PNG among them) give HTML.
      {"assets/v1.2/app", "text/html"},
      {"equipment/devices", "text/html"},
      {"js", "text/javascript"},
      {"photo.png", "text/html"},
      {"a.JS", "text/html"},
      {"a.", "text/html"},
  };
  const std::vector<std::uint8_t> body = bytes("{\"plain\": true}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(built_in_content_type(c.path, body), c.type);
    EXPECT_EQ(built_in_content_type(c.path, {}), c.type);
  }
}

}  // namespace
}  // namespace quorin
