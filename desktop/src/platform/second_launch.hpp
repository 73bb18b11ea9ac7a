#pragma once
// What a second launch of the program hands to the running instance.

#include <string>
#include <vector>

namespace quorin::platform {

struct SecondLaunch {
  std::string working_directory;
  std::vector<std::string> arguments;
  // The launcher's activation token (XDG activation or X11 startup id), with
  // which the running window may come forward; empty when there is none.
  std::string activation_token;
};

}  // namespace quorin::platform
