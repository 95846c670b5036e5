#include "platform/linux/keybinder_shortcuts.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <string_view>
#include <utility>

namespace tessary::platform {

struct KeybinderShortcuts::Binding {
  const Handler* handler = nullptr;  // the owner's, which outlives its bindings
  std::string text;                  // as registered
};

namespace {

// GDK's key names for the keys that are not a letter, a digit or a function key.
std::string gdk_key_name(const std::string& key) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Space", "space"},
      {"Tab", "Tab"},
      {"Enter", "Return"},
      {"Escape", "Escape"},
      {"Backspace", "BackSpace"},
      {"Delete", "Delete"},
      {"Insert", "Insert"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "Page_Up"},
      {"PageDown", "Page_Down"},
      {"Up", "Up"},
      {"Down", "Down"},
      {"Left", "Left"},
      {"Right", "Right"},
      {"Comma", "comma"},
      {"Period", "period"},
      {"Slash", "slash"},
      {"Semicolon", "semicolon"},
      {"Quote", "apostrophe"},
      {"BracketLeft", "bracketleft"},
      {"BracketRight", "bracketright"},
      {"Backslash", "backslash"},
      {"Minus", "minus"},
      {"Equal", "equal"},
      {"Backquote", "grave"},
  };
  for (const auto& [name, gdk] : kNames)
    if (key == name) return std::string(gdk);
  return key;  // letters, digits and F1..F24 carry GDK's own names
}

void on_press(const char*, void* data) {
  auto* binding = static_cast<KeybinderShortcuts::Binding*>(data);
  if (*binding->handler) (*binding->handler)(binding->text);
}

}  // namespace

std::string keybinder_accelerator(const Shortcut& shortcut) {
  std::string out;
  if (shortcut.control) out += "<Ctrl>";
  if (shortcut.alt) out += "<Alt>";
  if (shortcut.shift) out += "<Shift>";
  if (shortcut.super) out += "<Super>";
  return out + gdk_key_name(shortcut.key);
}

KeybinderShortcuts::KeybinderShortcuts() = default;

KeybinderShortcuts::~KeybinderShortcuts() {
  for (auto& [accelerator, binding] : bindings_) keybinder_unbind_all(accelerator.c_str());
}

void KeybinderShortcuts::set_handler(Handler handler) {
  handler_ = std::move(handler);
}

Result<void> KeybinderShortcuts::register_shortcut(const std::string& text) {
  auto shortcut = parse_shortcut(text);
  if (!shortcut) return fail(shortcut.error());
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    return fail(std::string(kShortcutsNeedX11));
  }
  // Once per process: every further call would add another event filter, and with it another
  // delivery of each press. Shortcuts name physical keys with the modifiers held ("Shift+S",
  // "Shift+Comma"), so the accelerators are matched raw, not as the characters they would type.
  static const bool initialised = [] {
    keybinder_init();
    keybinder_set_use_cooked_accelerators(FALSE);
    return true;
  }();
  (void)initialised;
  const std::string accelerator = keybinder_accelerator(*shortcut);
  if (bindings_.contains(accelerator)) return fail("HotKey already registered: " + text);
  auto binding = std::make_unique<Binding>(Binding{&handler_, text});
  // keybinder grabs the key on the root window; the grab fails when another client holds it.
  if (!keybinder_bind_full(accelerator.c_str(), on_press, binding.get(), nullptr)) {
    return fail("HotKey already registered: " + text);
  }
  bindings_[accelerator] = std::move(binding);
  return {};
}

Result<void> KeybinderShortcuts::unregister_shortcut(const std::string& text) {
  auto shortcut = parse_shortcut(text);
  if (!shortcut) return fail(shortcut.error());
  const std::string accelerator = keybinder_accelerator(*shortcut);
  auto it = bindings_.find(accelerator);
  if (it == bindings_.end()) return fail("HotKey not registered: " + text);
  keybinder_unbind_all(accelerator.c_str());
  bindings_.erase(it);
  return {};
}

}  // namespace tessary::platform
