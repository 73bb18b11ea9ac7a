#include "core/built_in_files/built_in_file_key.hpp"

#include <algorithm>

namespace quorin {
namespace {

constexpr char kKeySeparator = '/';
constexpr std::string_view kPathSeparators = "/\\";
constexpr std::string_view kCurrentSegment = ".";

}  // namespace

std::string built_in_file_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of(kPathSeparators, start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    // ".." is kept unresolved: a path that climbs out of the build output
    // simply matches no key.
    if (!segment.empty() && segment != kCurrentSegment) {
      key += kKeySeparator;
      key += segment;
    }
    start = end + 1;
  }
  if (key.empty()) {
    key += kKeySeparator;
  }
  return key;
}

}  // namespace quorin
