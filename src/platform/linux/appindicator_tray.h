#pragma once
// Tray icons on libayatana-appindicator3: the menu is a GtkMenu whose items report their ids on
// the main thread; the icon is written as a PNG file into a private folder, which the indicator
// reads as its icon theme path. On a tray with no StatusNotifier host (XEmbed only) the icon is a
// GtkStatusIcon of this file's own. Without a session bus the library only warns and shows nothing.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "platform/tray.h"

namespace tessary::platform {

class AppIndicatorTray final : public Tray {
 public:
  // `application_id` names the indicators and the icon folder.
  explicit AppIndicatorTray(std::string application_id);
  ~AppIndicatorTray() override;
  AppIndicatorTray(const AppIndicatorTray&) = delete;
  AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

  Result<void> create(const TraySpec& spec) override;
  bool exists(const std::string& id) const override;
  Result<void> set_menu(const std::string& id, const TrayMenu& menu) override;
  Result<void> set_visible(const std::string& id, bool visible) override;
  Result<void> set_icon(const std::string& id, const RgbaImage& icon) override;

  // The GTK menu an icon shows now, or null; for tests that choose its items.
  GtkMenu* gtk_menu(const std::string& id) const;

  struct Icon;

 private:
  Icon* find(const std::string& id) const;
  Result<std::string> icon_folder();

  std::string application_id_;
  std::string icon_folder_;
  int icon_serial_ = 0;
  std::map<std::string, std::unique_ptr<Icon>> icons_;
};

}  // namespace tessary::platform
