#pragma once
// The application context: everything about the application that is fixed when it is built, handed
// to the shell once at start-up and only read afterwards.
#include <optional>

#include "platform/windows.h"
#include "web/app_configuration.h"
#include "web/asset_table.h"
#include "web/package_description.h"
#include "web/permissions.h"

namespace tessary {

struct AppContext {
  AppConfiguration configuration;
  AssetTable assets;
  // For windows that are given no icon of their own; none when it cannot be loaded.
  std::optional<platform::RgbaImage> default_window_icon;
  PackageDescription package;
  Permissions permissions;
};

// Builds the context around the page files; it has no failure.
AppContext build_app_context(AssetTable assets);

}  // namespace tessary
