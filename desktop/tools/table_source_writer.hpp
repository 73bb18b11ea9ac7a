#pragma once
// Writes the built-in file table as a C++ source: constexpr data only, so the
// table is constant-initialised in the program's read-only data.

#include <string>
#include <string_view>

#include "web_files_table.hpp"

namespace quorin::tools {

// `function` is the qualified name of the accessor to define, such as
// "quorin::generated_built_in_files"; it returns `const BuiltInFileTable&`.
std::string write_table_source(const WebFilesTable& table, std::string_view function);

}  // namespace quorin::tools
