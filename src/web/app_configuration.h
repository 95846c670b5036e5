#pragma once
// What is fixed about the application when it is built: identity, the main window, the asset
// protocol's scope, the build and packaging inputs and the deep-link service's configuration.
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/windows.h"

namespace tessary {

// A window as the configuration declares it; sizes in logical pixels.
struct WindowSettings {
  std::string label;
  std::string page;  // path in the asset table
  std::string title;
  bool create_at_start = true;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  std::optional<int> x, y;  // none: the system places the window
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool shadow = true;
  bool transparent = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
  bool javascript_disabled = false;
  std::optional<platform::Theme> theme;  // none: the window follows the system
};

// The window record the platform's window facility creates.
platform::WindowSpec window_spec(const WindowSettings& settings);

// Which files the pages may load through the asset protocol; "$APPDATA" is the application data
// folder.
struct AssetProtocolScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the application data folder
  std::optional<std::string> main_binary_name;
  std::vector<WindowSettings> windows;
  std::optional<std::string> content_security_policy;
  AssetProtocolScope asset_protocol_scope;
  std::string frontend_dist;  // where the page build puts the files of the asset table
  std::string dev_url;        // the page build's development server
  std::vector<std::string> bundle_icons;
  Json plugins = Json::object();  // plugin name -> its configuration

  const WindowSettings* window(std::string_view label) const;
};

// The deep-link service's configuration: the URL scheme "tessary".
Json deep_link_configuration();

AppConfiguration app_configuration();

}  // namespace tessary
