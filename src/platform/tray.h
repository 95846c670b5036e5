#pragma once
// Notification-area (tray) icons, each under an id, with a tooltip, an icon and a menu. Every call
// is made on the main thread, and a menu choice reaches the icon's handler there.
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/windows.h"

namespace tessary::platform {

// One line of a tray menu: an item with its id and label, or a separator.
struct TrayMenuEntry {
  bool separator = false;
  std::string id;
  std::string label;
  bool operator==(const TrayMenuEntry&) const = default;
};

struct TrayMenu {
  std::vector<TrayMenuEntry> entries;
  bool operator==(const TrayMenu&) const = default;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  RgbaImage icon;
  TrayMenu menu;
  // Gets the id of the chosen menu item.
  std::function<void(const std::string& item_id)> on_menu_event;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Builds and shows the icon; a second icon with the same id fails.
  virtual Result<void> create(const TraySpec& spec) = 0;
  // True once an icon with this id was created (hidden or not); icons are never destroyed.
  virtual bool exists(const std::string& id) const = 0;
  virtual Result<void> set_menu(const std::string& id, const TrayMenu& menu) = 0;
  virtual Result<void> set_visible(const std::string& id, bool visible) = 0;
  virtual Result<void> set_icon(const std::string& id, const RgbaImage& icon) = 0;
};

}  // namespace tessary::platform
