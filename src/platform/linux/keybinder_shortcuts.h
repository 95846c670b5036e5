#pragma once
// Global shortcuts on keybinder-3.0, which grabs the key combination on the X11 root window; a
// press reaches the handler from GTK's event processing on the main thread. Other displays
// (Wayland) refuse every registration.
#include <map>
#include <memory>
#include <string>

#include "platform/global_shortcuts.h"
#include "platform/shortcut.h"

namespace tessary::platform {

// The keybinder accelerator of a shortcut: "CommandOrControl+Shift+S" gives "<Ctrl><Shift>S".
std::string keybinder_accelerator(const Shortcut& shortcut);

class KeybinderShortcuts final : public GlobalShortcuts {
 public:
  KeybinderShortcuts();
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  void set_handler(Handler handler) override;
  Result<void> register_shortcut(const std::string& text) override;
  Result<void> unregister_shortcut(const std::string& text) override;

  struct Binding;

 private:
  Handler handler_;
  // By accelerator, so that two spellings of one combination are one binding.
  std::map<std::string, std::unique_ptr<Binding>> bindings_;
};

}  // namespace tessary::platform
