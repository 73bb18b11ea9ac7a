#pragma once
// The application context: built once at start-up on the context thread and
// read-only afterwards, from every thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/built_in_files/built_in_files.hpp"
#include "core/common/result.hpp"
#include "core/config/configuration.hpp"
#include "core/config/window_icon.hpp"
#include "core/permissions/permission_table.hpp"

namespace quorin {

// The two page scripts that make up `shellBridge`, injected into the top frame
// of every page at document start.
struct PageScripts {
  // Runs in a script world of its own: holds the call key and the message port.
  std::string privileged;
  // Runs in the page's world: the facade `shellBridge` with the page services' parts.
  std::string facade;
};

struct AppContext {
  Configuration configuration;
  std::optional<WindowIcon> default_window_icon;
  // The icon group at each of its sizes, for the window's icon; empty when
  // there is no default window icon.
  std::vector<WindowIcon> window_icon_sizes;
  PackageRecord package;
  PermissionTable permissions;
  const BuiltInFileTable* built_in_files = nullptr;
  PageScripts page_scripts;
};

// What the context is made from: constants of the program and data compiled
// into it. Nothing outside the program file is read.
struct AppContextSources {
  std::string_view platform_domain;
  std::string_view version;
  std::span<const std::uint8_t> icon_resource;
  SystemIconSize system_icon_size;
  const BuiltInFileTable* built_in_files = nullptr;
  PageScripts page_scripts;
};

Result<AppContext> build_app_context(AppContextSources sources);

}  // namespace quorin
