// Reads the compiled Windows resources of the program back and checks every
// value Windows and the shell take from them: icon group, version block and
// manifest, all in English (United States).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "icon_formats.hpp"
#include "manifest_reader.hpp"
#include "res_reader.hpp"

namespace quorin::testing {
namespace {

// Every resource must carry this language.
constexpr std::uint16_t kLanguageEnglishUnitedStates = 1033;
constexpr std::uint16_t kIconGroupNumber = 32512;
constexpr std::uint16_t kVersionNumber = 1;
constexpr std::uint16_t kManifestNumber = 1;
constexpr std::uint16_t kIconFileType = 1;
constexpr std::uint16_t kVersionValueText = 1;

// QUORIN_PROGRAM_RES is a macro defined outside this file. Each call rereads and reparses the
// compiled resource file.
std::vector<ResourceEntry> program_resources() { return read_res_file(QUORIN_PROGRAM_RES); }

// This matches numbered resources only, by their type and name. The returned reference stays valid
// only while `entries` lives, so callers here either use it within the same full expression or
// keep the vector in a local.
const ResourceEntry& find_entry(const std::vector<ResourceEntry>& entries, std::uint16_t type,
                                std::uint16_t name) {
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const ResourceEntry& entry) {
    return entry.type == ResourceId{type, {}} && entry.name == ResourceId{name, {}};
  });
  if (found == entries.end()) {
    // Throwing here gives a named failure instead of a dereference of end().
    throw std::runtime_error("resource " + std::to_string(type) + "/" + std::to_string(name) + " missing");
  }
  return *found;
}

VersionNode version_block() {
  return parse_version_block(find_entry(program_resources(), kResourceTypeVersion, kVersionNumber).data);
}

// Keeping the keys in order lets one comparison check their number, their names and their order
// together.
std::vector<std::string> keys_of(const VersionNode& node) {
  std::vector<std::string> keys;
  for (const VersionNode& child : node.children) keys.push_back(child.key);
  return keys;
}

TEST(ProgramResources, HoldsExactlyTheIconsVersionAndManifestInEnglish) {
  const std::vector<ResourceEntry> entries = program_resources();
  // The pairs are sorted, so file order does not matter while an extra or duplicate resource still
  // fails the comparison.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> kinds;
  for (const ResourceEntry& entry : entries) {
    SCOPED_TRACE(std::to_string(entry.type.number) + "/" + std::to_string(entry.name.number));
    // A resource identified by text rather than by number fails here.
    EXPECT_TRUE(entry.type.text.empty() && entry.name.text.empty()) << "resources are numbered";
    EXPECT_EQ(entry.language, kLanguageEnglishUnitedStates);
    kinds.emplace_back(entry.type.number, entry.name.number);
  }
  std::sort(kinds.begin(), kinds.end());
  // The expected set is seven icon images numbered 1 to 7, one icon group, one version block and
  // one manifest.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {kResourceTypeIcon, 1}, {kResourceTypeIcon, 2}, {kResourceTypeIcon, 3},
      {kResourceTypeIcon, 4}, {kResourceTypeIcon, 5}, {kResourceTypeIcon, 6},
      {kResourceTypeIcon, 7}, {kResourceTypeGroupIcon, kIconGroupNumber},
      {kResourceTypeVersion, kVersionNumber}, {kResourceTypeManifest, kManifestNumber},
  };
  EXPECT_EQ(kinds, expected);
}

TEST(ProgramResources, IconGroupListsSevenPngImagesInOrder) {
  struct Case {
    std::uint8_t directory_side;  // the one-byte field; 0 stands for 256
    std::uint32_t pixels;
    std::uint16_t image_number;
  };
  // The sides ascend, and the 256 px image is written as 0 in its directory field.
  const Case cases[] = {
      {16, 16, 1}, {24, 24, 2}, {32, 32, 3}, {48, 48, 4}, {64, 64, 5}, {128, 128, 6}, {0, 256, 7},
  };
  const std::vector<ResourceEntry> entries = program_resources();
  const IconDirectory group = parse_icon_group(find_entry(entries, kResourceTypeGroupIcon, kIconGroupNumber).data);
  EXPECT_EQ(group.type, kIconFileType);
  ASSERT_EQ(group.entries.size(), std::size(cases));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& want = cases[i];
    const IconDirectoryEntry& entry = group.entries[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(entry.width, want.directory_side);
    EXPECT_EQ(entry.height, want.directory_side);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    // The image number is used next to look up the image, so a wrong number must stop the loop
    // before it checks some other image.
    ASSERT_EQ(entry.resource_id, want.image_number);

    const Bytes& image = find_entry(entries, kResourceTypeIcon, want.image_number).data;
    // The byte count in the group must match the size of the separate icon resource.
    EXPECT_EQ(entry.byte_count, image.size());
    const PngInfo png = read_png_info(image);
    EXPECT_TRUE(png.complete);
    EXPECT_EQ(png.width, want.pixels);
    EXPECT_EQ(png.height, want.pixels);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, kPngColourTruecolourAlpha);
    EXPECT_EQ(png.interlace, 0);
  }
}

TEST(ProgramResources, VersionBlockFixedPart) {
  const VersionNode root = version_block();
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  const FixedFileInfo fixed = parse_fixed_file_info(root.value);
  const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> fields[] = {
      {"signature", {fixed.signature, 0xFEEF04BD}},
      {"structure version 1.0", {fixed.struct_version, 0x00010000}},
      {"file version 1.1", {fixed.file_version_ms, 0x00010001}},
      {"file version 5.0", {fixed.file_version_ls, 0x00050000}},
      {"product version 1.1", {fixed.product_version_ms, 0x00010001}},
      {"product version 5.0", {fixed.product_version_ls, 0x00050000}},
      {"flags mask", {fixed.flags_mask, 0x3F}},
      {"flags", {fixed.flags, 0}},
      {"operating system", {fixed.os, 0x40004}},
      {"file type", {fixed.file_type, 1}},
      {"file subtype", {fixed.file_subtype, 0}},
      {"file date high", {fixed.date_ms, 0}},
      {"file date low", {fixed.date_ls, 0}},
  };
  for (const auto& [name, values] : fields) {
    SCOPED_TRACE(name);
    EXPECT_EQ(values.first, values.second);
  }
}

TEST(ProgramResources, VersionBlockStringTableInOrder) {
  const VersionNode root = version_block();
  // The order of the two top-level children is checked along with their keys.
  EXPECT_EQ(keys_of(root), (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));
  const VersionNode* strings = root.child("StringFileInfo");
  ASSERT_NE(strings, nullptr);
  // There is exactly one string table. Its key spells the same language and code page as the
  // Translation value checked in the next test.
  ASSERT_EQ(keys_of(*strings), std::vector<std::string>{"000004b0"});

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CompanyName", "quorin"},     {"FileDescription", "澈屿数字云"},
      {"FileVersion", "1.1.5"},      {"ProductName", "澈屿数字云"},
      {"ProductVersion", "1.1.5"},
  };
  // front() is valid here because the assert above ensured exactly one child.
  const VersionNode& table = strings->children.front();
  ASSERT_EQ(table.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(table.children[i].key, expected[i].first);
    // Each string must be stored as text, not as binary.
    EXPECT_EQ(table.children[i].value_type, kVersionValueText);
    EXPECT_EQ(table.children[i].text_value, expected[i].second);
  }
}

TEST(ProgramResources, VersionBlockTranslationIsNeutralUtf16) {
  const VersionNode root = version_block();
  const VersionNode* variables = root.child("VarFileInfo");
  ASSERT_NE(variables, nullptr);
  ASSERT_EQ(keys_of(*variables), std::vector<std::string>{"Translation"});
  // One pair of 16-bit numbers: language 0x0000, code page 0x04B0.
  EXPECT_EQ(variables->children.front().value, (Bytes{0x00, 0x00, 0xB0, 0x04}));
}

TEST(ProgramResources, ManifestMakesEveryDeclarationAndNoOther) {
  // The data is copied, so it outlives the temporary vector that find_entry searched.
  const Bytes data = find_entry(program_resources(), kResourceTypeManifest, kManifestNumber).data;
  const std::string text(data.begin(), data.end());
  // This is checked on the raw text because read_manifest jumps to the first '<' and would never
  // see a byte-order mark.
  ASSERT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "UTF-8 without byte-order mark";
  const ManifestDocument manifest = read_manifest(text);
  // The declaration is compared verbatim, including attribute order and quoting.
  EXPECT_EQ(manifest.declaration, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");

  constexpr const char* kAssemblyV1 = "urn:schemas-microsoft-com:asm.v1";
  constexpr const char* kAssemblyV3 = "urn:schemas-microsoft-com:asm.v3";
  // The list is flat in document order because the reader drops nesting. Only longPathAware has
  // non-empty text.
  const std::vector<XmlElement> expected = {
      {"assembly", {{"xmlns", kAssemblyV1}, {"manifestVersion", "1.0"}}, ""},
      // Version 6 of the Common Controls, on every processor.
      {"dependency", {}, ""},
      {"dependentAssembly", {}, ""},
      {"assemblyIdentity",
       {{"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"}},
       ""},
      // Long paths, in the 2016 Windows settings schema.
      {"application", {{"xmlns", kAssemblyV3}}, ""},
      {"windowsSettings", {}, ""},
      {"longPathAware", {{"xmlns", "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}}, "true"},
      // The invoking user's rights, no elevation, no access to higher windows.
      {"trustInfo", {{"xmlns", kAssemblyV3}}, ""},
      {"security", {}, ""},
      {"requestedPrivileges", {}, ""},
      {"requestedExecutionLevel", {{"level", "asInvoker"}, {"uiAccess", "false"}}, ""},
  };
  // Asserting the size first keeps the indexed loop below in range.
  ASSERT_EQ(manifest.elements.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    // Comparing the fields one by one gives more specific failure messages than comparing whole
    // elements.
    EXPECT_EQ(manifest.elements[i].name, expected[i].name);
    EXPECT_EQ(manifest.elements[i].attributes, expected[i].attributes);
    EXPECT_EQ(manifest.elements[i].text, expected[i].text);
  }
}

}  // namespace
}  // namespace quorin::testing
