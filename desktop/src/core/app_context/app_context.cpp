#include "core/app_context/app_context.hpp"

namespace quorin {

Result<AppContext> build_app_context(AppContextSources sources) {
  // The platform domain is canonicalised here, once; the page permissions,
  // the update and the connect page all read this configuration.
  auto configured = make_configuration(sources.platform_domain, sources.version);
  if (!configured) return configured.error();
  Configuration configuration = std::move(configured).value();
  // The icon is loaded after the configuration is complete and before the
  // package record is made; without it the shell simply has no icon.
  auto icon = load_default_window_icon(sources.icon_resource, sources.system_icon_size);
  auto icon_sizes = icon ? decode_icon_group_sizes(sources.icon_resource) : std::vector<WindowIcon>{};
  auto package = make_package_record(configuration);
  if (!package) return package.error();
  auto permissions = PermissionTable::build(configuration.platform_domain);
  if (!permissions) return permissions.error();
  return AppContext{
      .configuration = std::move(configuration),
      .default_window_icon = std::move(icon),
      .window_icon_sizes = std::move(icon_sizes),
      .package = std::move(package).value(),
      .permissions = std::move(permissions).value(),
      .built_in_files = sources.built_in_files,
      .page_scripts = std::move(sources.page_scripts),
  };
}

}  // namespace quorin
