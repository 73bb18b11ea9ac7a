/*
 * Scans manifest text from one '<' to the next and classifies each tag by its opening characters.
 * The XML declaration is kept verbatim, while comments and end tags are skipped. Each start tag
 * becomes an XmlElement holding its name, its attributes in order and the trimmed text up to the
 * next '<'. Nesting is not tracked, so elements come out as one flat list in document order, and
 * callers compare that sequence.
 */
#include "manifest_reader.hpp"

#include <stdexcept>

namespace quorin::testing {
namespace {

constexpr std::string_view kWhitespace = " \t\r\n";
// A name ends at whitespace, '/', '>' or '=', so "<a/>" and "x=" both cut the name short there.
constexpr std::string_view kNameEnd = " \t\r\n/>=";

std::string trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhitespace);
  return std::string(text.substr(first, last - first + 1));
}

std::size_t skip_whitespace(std::string_view text, std::size_t at) {
  const std::size_t next = text.find_first_not_of(kWhitespace, at);
  return next == std::string_view::npos ? text.size() : next;
}

// Returns the offset just past the marker, and throws if the marker never appears.
std::size_t end_of(std::string_view text, std::string_view marker, std::size_t from) {
  const std::size_t found = text.find(marker, from);
  if (found == std::string_view::npos) throw std::runtime_error("unterminated markup");
  return found + marker.size();
}

// Reads `name="value"` pairs up to the end of the start tag; returns the
// offset after '>'.
std::size_t read_attributes(std::string_view text, std::size_t at, XmlElement& element) {
  while (true) {
    at = skip_whitespace(text, at);
    if (at >= text.size()) throw std::runtime_error("unterminated start tag");
    if (text[at] == '>') return at + 1;
    // A self-closing tag also ends the start tag.
    if (text.substr(at, 2) == "/>") return at + 2;
    const std::size_t name_end = text.find_first_of(kNameEnd, at);
    std::string name(text.substr(at, name_end - at));
    at = skip_whitespace(text, name_end);
    if (at >= text.size() || text[at] != '=') throw std::runtime_error("attribute without value");
    at = skip_whitespace(text, at + 1);
    // at() throws if the text ends right after the '='.
    const char quote = text.at(at);
    if (quote != '"' && quote != '\'') throw std::runtime_error("unquoted attribute value");
    const std::size_t value_end = text.find(quote, at + 1);
    if (value_end == std::string_view::npos) throw std::runtime_error("unterminated attribute value");
    // The value is taken exactly as written between the quotes, with no entity decoding.
    element.attributes.emplace_back(std::move(name), std::string(text.substr(at + 1, value_end - at - 1)));
    at = value_end + 1;
  }
}

}  // namespace

ManifestDocument read_manifest(std::string_view text) {
  ManifestDocument document;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (text.substr(at, 5) == "<?xml") {
      const std::size_t end = end_of(text, "?>", at);
      document.declaration = std::string(text.substr(at, end - at));
      at = end;
    } else if (text.substr(at, 4) == "<!--") {
      at = end_of(text, "-->", at);
    } else if (text.substr(at, 2) == "</") {
      at = end_of(text, ">", at);
    } else {
      XmlElement element;
      const std::size_t name_end = text.find_first_of(kNameEnd, at + 1);
      if (name_end == std::string_view::npos) throw std::runtime_error("unterminated start tag");
      element.name = std::string(text.substr(at + 1, name_end - at - 1));
      at = read_attributes(text, name_end, element);
      // When no later '<' exists, substr stops at the end of the text. "<a>x</a>" yields "x", and
      // an element that only wraps children yields "" because its text is whitespace.
      element.text = trim(text.substr(at, text.find('<', at) - at));
      document.elements.push_back(std::move(element));
    }
  }
  return document;
}

}  // namespace quorin::testing
