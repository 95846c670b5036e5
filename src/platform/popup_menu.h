#pragma once
// A menu of plain entries that the desktop draws at the pointer over a window, as it draws its own
// menus: kept on the screen, with keyboard use and the desktop's theme. Called on the main thread.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tessary::platform {

class PopupMenus {
 public:
  virtual ~PopupMenus() = default;
  // Opens the entries, in order, at the pointer over window `label` and returns once the menu has
  // closed: the index of the chosen entry, or none when it closed without a choice (Escape, a
  // click elsewhere, the window losing focus). Fails when there is no such window.
  virtual Result<std::optional<std::size_t>> choose_at_pointer(
      const std::string& label, const std::vector<std::string>& entries) = 0;
};

}  // namespace tessary::platform
