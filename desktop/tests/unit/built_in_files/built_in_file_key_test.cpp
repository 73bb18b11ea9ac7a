/*
 * Checks that built_in_file_key turns a request path into a table key, using one table of cases.
 * Backslashes count as separators. Empty and "." segments and a trailing separator drop out, and
 * the key always starts with one "/". Case, spaces, "..", "..." and percent escapes are kept
 * exactly as written.
 */
#include "core/built_in_files/built_in_file_key.hpp"

#include <gtest/gtest.h>

namespace quorin {
namespace {

TEST(BuiltInFileKey, ReadsPathsWithWindowsRules) {
  struct Case {
    std::string_view path;
    std::string_view key;
  };
  // An empty path and a path made only of separators and "." segments both reduce to the root key
  // "/".
  const Case cases[] = {
      {"assets/index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"/assets/index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"//assets//index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"/assets/./index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"\\assets\\index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"assets\\/.\\index-CgXCi_Id.js", "/assets/index-CgXCi_Id.js"},
      {"assets/index-CgXCi_Id.js/", "/assets/index-CgXCi_Id.js"},
      {"", "/"},
      {"/", "/"},
      {"./\\.", "/"},
      {"../secret", "/../secret"},
      {"/assets/../index.html", "/assets/../index.html"},
      {"...", "/..."},
      {"Index.html", "/Index.html"},
      {"a b/%41", "/a b/%41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(built_in_file_key(c.path), c.key);
  }
}

}  // namespace
}  // namespace quorin
