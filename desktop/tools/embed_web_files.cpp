// embed_web_files: compiles a web build output directory into a C++ source
// holding the built-in file table.
//
//   embed_web_files --function NAMESPACE::NAME DIST_DIR OUTPUT_CPP

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "table_source_writer.hpp"
#include "web_files_table.hpp"

namespace {

constexpr std::string_view kFunctionOption = "--function";
constexpr std::string_view kUsage = "usage: embed_web_files --function NAMESPACE::NAME DIST_DIR OUTPUT_CPP\n";
constexpr int kExitFailure = 1;

// Written through a temporary file, so that a failed run leaves no half table
// behind for the next build to compile.
bool write_output(const std::filesystem::path& path, const std::string& content) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(content.data(), static_cast<std::streamsize>(content.size()))) {
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || argv[1] != kFunctionOption) {
    std::cerr << kUsage;
    return kExitFailure;
  }
  const std::string_view function = argv[2];
  const std::filesystem::path dist = argv[3];
  const std::filesystem::path output = argv[4];

  auto table = quorin::tools::build_web_files_table(dist);
  if (!table) {
    std::cerr << "embed_web_files: " << table.error().text << '\n';
    return kExitFailure;
  }
  if (!write_output(output, quorin::tools::write_table_source(*table, function))) {
    std::cerr << "embed_web_files: cannot write " << output.string() << '\n';
    return kExitFailure;
  }
  return 0;
}
