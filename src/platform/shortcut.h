#pragma once
// The text form of a global shortcut: modifiers first, then one key, joined by "+", as in
// "CommandOrControl+Shift+S". Names are matched without regard to letter case, and white space
// around each part is ignored.
//
// Modifiers: CommandOrControl, CmdOrCtrl, CmdOrControl, CommandOrCtrl, Control, Ctrl (Control);
// Alt, Option (Alt); Shift; Super, Meta, Command, Cmd (Super).
// Keys: letters, digits (also as KeyA / Digit1), F1 to F24, Space, Tab, Enter / Return,
// Escape / Esc, Backspace, Delete / Del, Insert, Home, End, PageUp, PageDown, the arrows (Up or
// ArrowUp ...), and the punctuation keys by name or character: Comma ",", Period ".", Slash "/",
// Semicolon ";", Quote "'", BracketLeft "[", BracketRight "]", Backslash "\", Minus "-",
// Equal "=", Backquote "`".
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary::platform {

struct Shortcut {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // The key's canonical name: "A".."Z", "0".."9", "F1".."F24", or a name such as "Space",
  // "Enter", "Up", "Comma".
  std::string key;
  bool operator==(const Shortcut&) const = default;
};

// Fails naming the text when a part is empty, when the modifiers do not come first or there is
// not exactly one key, or when a name is not recognised.
Result<Shortcut> parse_shortcut(std::string_view text);

// One text per combination ("Control+Alt+Shift+Super+S" in that order), for comparing shortcuts
// written in different ways.
std::string canonical_shortcut_text(const Shortcut& shortcut);

}  // namespace tessary::platform
