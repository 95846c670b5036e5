/*
 * Builds the application's fixed configuration in code: one main window, the asset protocol scope,
 * the development URL, the frontend directory, the bundle icons and a deep-link plugin entry.
 * window_spec turns stored window settings into the platform's window description, and
 * AppConfiguration::window finds settings by label.
 */
#include "web/app_configuration.h"

#include "common/version.h"

namespace tessary {

// Copies field by field, so a field that is added to both structs is passed on only if it is also
// copied here.
platform::WindowSpec window_spec(const WindowSettings& s) {
  platform::WindowSpec spec;
  spec.label = s.label;
  spec.page = s.page;
  spec.title = s.title;
  spec.width = s.width;
  spec.height = s.height;
  spec.min_width = s.min_width;
  spec.min_height = s.min_height;
  spec.resizable = s.resizable;
  spec.decorations = s.decorations;
  spec.transparent = s.transparent;
  spec.always_on_top = s.always_on_top;
  spec.skip_taskbar = s.skip_taskbar;
  spec.visible = s.visible;
  spec.x = s.x;
  spec.y = s.y;
  return spec;
}

// Scans in stored order; with duplicate labels the first one wins, and an unknown label gives
// nullptr. The pointer refers to the stored element.
const WindowSettings* AppConfiguration::window(std::string_view label) const {
  for (const WindowSettings& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

// Registers the same custom URL scheme for desktop and, in one mobile entry with app links off,
// for mobile.
Json deep_link_configuration() {
  Json mobile = Json::object();
  mobile["appLink"] = false;
  mobile["scheme"] = Json::array({"tessary"});
  Json value = Json::object();
  value["desktop"] = Json{{"schemes", Json::array({"tessary"})}};
  value["mobile"] = Json::array({mobile});
  return value;
}

AppConfiguration app_configuration() {
  AppConfiguration config;
  config.product_name = "Tessary";
  config.version = kVersionText;
  config.identifier = "com.tolvereen.tessary.desktop";

  WindowSettings main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Tessary";
  main.width = 1000;
  main.height = 660;
  main.min_width = 820;
  main.min_height = 560;
  config.windows.push_back(std::move(main));

  // The glob covers every file below the app data directory.
  config.asset_protocol_scope.allow = {"$APPDATA/**"};
  config.dev_url = "http://localhost:1420";
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.plugins["deep-link"] = deep_link_configuration();
  return config;
}

}  // namespace tessary
