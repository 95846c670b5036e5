#pragma once
// System-wide keyboard shortcuts, in the text form of the settings ("CommandOrControl+Shift+S").
// Every call is made on the main thread, and a press reaches the handler there.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary::platform {

// The failure of register_shortcut where the display has no global shortcuts at all (Wayland
// without X11), whichever the combination.
inline constexpr std::string_view kShortcutsNeedX11 = "global shortcuts need an X11 display";

class GlobalShortcuts {
 public:
  using Handler = std::function<void(const std::string& shortcut)>;
  virtual ~GlobalShortcuts() = default;
  // The one handler of every press of a registered shortcut; it gets the text it was registered
  // with.
  virtual void set_handler(Handler handler) = 0;
  // Fails with the parse failure (see parse_shortcut), or with "HotKey already registered: {text}"
  // when the combination is taken by another program or by an earlier registration.
  virtual Result<void> register_shortcut(const std::string& text) = 0;
  // Fails when the text does not parse or the combination is not registered here.
  virtual Result<void> unregister_shortcut(const std::string& text) = 0;
};

}  // namespace tessary::platform
