#pragma once
// Popup menus on GTK: a GtkMenu opened at the pointer over a window, run in a main loop of its own
// until it closes, as the answer to the press on that window that asked for it.
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "platform/popup_menu.h"

namespace tessary::platform {

class GtkPopupMenus final : public PopupMenus {
 public:
  // `window_of` gives the GTK window of a label, or null. Made before the first window, so that
  // the presses on every window are seen.
  explicit GtkPopupMenus(std::function<GtkWindow*(const std::string&)> window_of);
  Result<std::optional<std::size_t>> choose_at_pointer(
      const std::string& label, const std::vector<std::string>& entries) override;

 private:
  std::function<GtkWindow*(const std::string&)> window_of_;
};

}  // namespace tessary::platform
