#pragma once
// A minimal reader for application manifests: the XML declaration and every
// element in document order with its attributes and leading text. Enough to
// compare a manifest's declarations with what the program must declare; not a
// general XML parser (no entities, CDATA or DTDs, which manifests do not use).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorin::testing {

struct XmlElement {
  std::string name;
  // In document order, so that a reordered or added attribute shows.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The text right after the start tag, trimmed; empty for container elements.
  std::string text;

  bool operator==(const XmlElement&) const = default;
};

struct ManifestDocument {
  // The `<?xml ...?>` declaration as written, or empty.
  std::string declaration;
  std::vector<XmlElement> elements;
};

// Throws std::runtime_error on a tag it cannot read.
ManifestDocument read_manifest(std::string_view text);

}  // namespace quorin::testing
