#include "shell/app_context.h"

#include "shell/app_icons.h"
#include "shell/png_image.h"

namespace tessary {

AppContext build_app_context(AssetTable assets) {
  AppConfiguration configuration = app_configuration();
  // The product icon: the one the main window is created with.
  std::optional<platform::RgbaImage> icon;
  if (auto decoded = decode_png(app_icon_png(""))) icon = std::move(*decoded);
  PackageDescription package = package_description();
  Permissions permissions = resolved_permissions();
  return AppContext{std::move(configuration), std::move(assets), std::move(icon),
                    std::move(package), std::move(permissions)};
}

}  // namespace tessary
