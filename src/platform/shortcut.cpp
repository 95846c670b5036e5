/*
 * Parses a shortcut's text into its modifier flags and one canonical key name, and prints it back
 * in one fixed form. The text is split on "+", each part trimmed, and then matched first as a
 * modifier and then as a key. Parsing stops at the first error, and every error message quotes the
 * whole text.
 */
#include "platform/shortcut.h"

#include <fmt/format.h>
#include <array>
#include <optional>
#include <utility>

#include "common/ascii.h"

namespace tessary::platform {
namespace {

// Text that is all blank gives an empty view, which the parser reports as an empty token.
std::string_view trim_blank(std::string_view s) {
  constexpr std::string_view blank = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(blank);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blank);
  return s.substr(first, last - first + 1);
}

enum class Modifier { Control, Alt, Shift, Super };

// Both this table and the key table are searched case-insensitively, so "ctrl" and "CTRL" match.
// "Command" alone means Super, but "CommandOrControl" means Control.
std::optional<Modifier> modifier_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Modifier> kModifiers[] = {
      {"CommandOrControl", Modifier::Control},
      {"CmdOrCtrl", Modifier::Control},
      {"CmdOrControl", Modifier::Control},
      {"CommandOrCtrl", Modifier::Control},
      {"Control", Modifier::Control},
      {"Ctrl", Modifier::Control},
      {"Alt", Modifier::Alt},
      {"Option", Modifier::Alt},
      {"Shift", Modifier::Shift},
      {"Super", Modifier::Super},
      {"Meta", Modifier::Super},
      {"Command", Modifier::Super},
      {"Cmd", Modifier::Super},
  };
  for (const auto& [text, modifier] : kModifiers)
    if (ascii_iequals(name, text)) return modifier;
  return std::nullopt;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Letters are upper-cased in every form, so "a", "KeyA" and "keya" all give "A".
std::optional<std::string> key_named(std::string_view name) {
  if (name.size() == 1 && is_letter(name[0])) return std::string(1, ascii_upper(name[0]));
  if (name.size() == 1 && is_digit(name[0])) return std::string(name);
  if (name.size() == 4 && ascii_iequals(name.substr(0, 3), "Key") && is_letter(name[3]))
    return std::string(1, ascii_upper(name[3]));
  if (name.size() == 6 && ascii_iequals(name.substr(0, 5), "Digit") && is_digit(name[5]))
    return std::string(name.substr(5));
  // Any two- or three-character name starting with F or f is settled here and never reaches the
  // named-key table: "F1" gives "F1", "f12" gives "F12", and "Fx" is refused.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int number = 0;
    for (char c : name.substr(1)) {
      if (!is_digit(c)) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // Refuses "F0", a leading zero as in "F01", and numbers above 24 such as "F25".
    if (name[1] == '0' || number < 1 || number > 24) return std::nullopt;
    return fmt::format("F{}", number);
  }
  static constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
      {"Space", "Space"},
      {"Tab", "Tab"},
      {"Enter", "Enter"},
      {"Return", "Enter"},
      {"Escape", "Escape"},
      {"Esc", "Escape"},
      {"Backspace", "Backspace"},
      {"Delete", "Delete"},
      {"Del", "Delete"},
      {"Insert", "Insert"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "PageUp"},
      {"PageDown", "PageDown"},
      {"Up", "Up"},
      {"ArrowUp", "Up"},
      {"Down", "Down"},
      {"ArrowDown", "Down"},
      {"Left", "Left"},
      {"ArrowLeft", "Left"},
      {"Right", "Right"},
      {"ArrowRight", "Right"},
      {"Comma", "Comma"},
      {",", "Comma"},
      {"Period", "Period"},
      {".", "Period"},
      {"Slash", "Slash"},
      {"/", "Slash"},
      {"Semicolon", "Semicolon"},
      {";", "Semicolon"},
      {"Quote", "Quote"},
      {"'", "Quote"},
      {"BracketLeft", "BracketLeft"},
      {"[", "BracketLeft"},
      {"BracketRight", "BracketRight"},
      {"]", "BracketRight"},
      {"Backslash", "Backslash"},
      {"\\", "Backslash"},
      {"Minus", "Minus"},
      {"-", "Minus"},
      {"Equal", "Equal"},
      {"=", "Equal"},
      {"Backquote", "Backquote"},
      {"`", "Backquote"},
  };
  for (const auto& [text, key] : kNamedKeys)
    if (ascii_iequals(name, text)) return std::string(key);
  return std::nullopt;
}

}  // namespace

// Because "+" is the separator, the plus key itself cannot be named: "Control++" gives an empty
// token. A modifier may repeat harmlessly, for example "Ctrl+Control+A".
Result<Shortcut> parse_shortcut(std::string_view text) {
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part =
        trim_blank(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
    // Checked before the key-order rule, so "A+" reports an empty token, not a misplaced modifier.
    if (part.empty()) return fail(fmt::format("shortcut \"{}\" holds an empty token", text));
    // Any part after the key fails: both "A+Ctrl" and "Ctrl+A+B" are refused.
    if (have_key) {
      return fail(fmt::format(
          "shortcut \"{}\": the modifiers must come first, followed by exactly one key", text));
    }
    if (auto modifier = modifier_named(part)) {
      switch (*modifier) {
        case Modifier::Control:
          shortcut.control = true;
          break;
        case Modifier::Alt:
          shortcut.alt = true;
          break;
        case Modifier::Shift:
          shortcut.shift = true;
          break;
        case Modifier::Super:
          shortcut.super = true;
          break;
      }
    } else if (auto key = key_named(part)) {
      shortcut.key = std::move(*key);
      have_key = true;
    } else {
      return fail(fmt::format("shortcut \"{}\": key \"{}\" is not recognised", text, part));
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Modifiers alone, as in "Ctrl+Shift", parse cleanly but have no key.
  if (!have_key) {
    return fail(fmt::format(
        "shortcut \"{}\": the modifiers must come first, followed by exactly one key", text));
  }
  return shortcut;
}

// The order is fixed whatever order the text used: "shift + cmdorctrl + k" becomes
// "Control+Shift+K".
std::string canonical_shortcut_text(const Shortcut& shortcut) {
  std::string out;
  for (auto [on, name] : std::array<std::pair<bool, const char*>, 4>{{{shortcut.control, "Control"},
                                                                      {shortcut.alt, "Alt"},
                                                                      {shortcut.shift, "Shift"},
                                                                      {shortcut.super, "Super"}}}) {
    if (!on) continue;
    out += name;
    out += '+';
  }
  return out + shortcut.key;
}

}  // namespace tessary::platform
