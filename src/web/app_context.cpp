#include "web/app_context.h"

namespace tessary {

AppContext build_app_context(AssetTable assets) {
  AppConfiguration configuration = app_configuration();
  // The window icon comes with the program's own icons; until they are embedded there is none.
  std::optional<platform::RgbaImage> icon;
  PackageDescription package = package_description();
  Permissions permissions = resolved_permissions();
  return AppContext{std::move(configuration), std::move(assets), std::move(icon),
                    std::move(package), std::move(permissions)};
}

}  // namespace tessary
