#pragma once
// The table made at build time from the web client's build output (library
// quorin_built_in_web_files). It lives in the program's read-only data.

#include "core/built_in_files/built_in_files.hpp"

namespace quorin {

const BuiltInFileTable& generated_built_in_files();

}  // namespace quorin
