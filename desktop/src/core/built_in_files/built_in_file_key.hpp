#pragma once
// The table key of a path, read with Windows path rules: "/" and "\" both
// separate segments, empty and "." segments are dropped, ".." segments stay as
// they are, and the key is "/" followed by the segments joined by "/".

#include <string>
#include <string_view>

namespace quorin {

std::string built_in_file_key(std::string_view path);

}  // namespace quorin
