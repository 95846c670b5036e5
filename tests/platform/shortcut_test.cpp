/*
 * Checks the text form of global shortcuts. parse_shortcut reads a "+"-separated text into a
 * combination, and the tests then render that combination with keybinder_accelerator or
 * canonical_shortcut_text, or compare the failure text it returns. Each case is parsed first, and
 * only a parsed result is rendered, so a row that fails to parse stops the test with its error.
 * The failure table fixes each message in full, so any change to the wording must also change
 * these rows.
 */
#include "platform/shortcut.h"

#include <gtest/gtest.h>

#include "platform/linux/keybinder_shortcuts.h"

namespace tessary::platform {
namespace {

// The forms the settings page records and the other spellings, with keybinder's accelerator.
TEST(ShortcutText, TranslatesToKeybinderAccelerators) {
  // The rows show the rules. CommandOrControl, CmdOrCtrl, Control and ctrl give <Ctrl>; Cmd,
  // Command and Meta give <Super>; Option gives <Alt>. Modifiers come out as Ctrl, Alt, Shift,
  // Super whatever their written order. Letters are uppercased, KeyA and Digit7 lose their prefix,
  // and punctuation and named keys take keybinder's names. Spaces around each token are trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"CommandOrControl+Shift+S", "<Ctrl><Shift>S"},
      {"CmdOrCtrl+Alt+K", "<Ctrl><Alt>K"},
      {"Control+Alt+Shift+Delete", "<Ctrl><Alt><Shift>Delete"},
      {"ctrl+shift+s", "<Ctrl><Shift>S"},
      {"Shift+KeyA", "<Shift>A"},
      {"Alt+F5", "<Alt>F5"},
      {"Super+F24", "<Super>F24"},
      {"Meta+Digit7", "<Super>7"},
      {"Cmd+0", "<Super>0"},
      {"Command+Option+Space", "<Alt><Super>space"},
      {"Alt+Space", "<Alt>space"},
      {"Ctrl+Tab", "<Ctrl>Tab"},
      {"Ctrl+Enter", "<Ctrl>Return"},
      {"Ctrl+Return", "<Ctrl>Return"},
      {"Ctrl+Esc", "<Ctrl>Escape"},
      {"Ctrl+ArrowUp", "<Ctrl>Up"},
      {"Ctrl+Left", "<Ctrl>Left"},
      {"Ctrl+PageDown", "<Ctrl>Page_Down"},
      {"Ctrl+Backspace", "<Ctrl>BackSpace"},
      {"Ctrl+Comma", "<Ctrl>comma"},
      {"Ctrl+,", "<Ctrl>comma"},
      {"Ctrl+Period", "<Ctrl>period"},
      {"Ctrl+/", "<Ctrl>slash"},
      {"Ctrl+Quote", "<Ctrl>apostrophe"},
      {"Ctrl+[", "<Ctrl>bracketleft"},
      {"Ctrl+Backslash", "<Ctrl>backslash"},
      {"Ctrl+-", "<Ctrl>minus"},
      {"Ctrl+Equal", "<Ctrl>equal"},
      {"Ctrl+Backquote", "<Ctrl>grave"},
      {" CommandOrControl + Shift + S ", "<Ctrl><Shift>S"},
      {"F13", "F13"},
  };
  for (const auto& [text, accelerator] : cases) {
    auto parsed = parse_shortcut(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(keybinder_accelerator(*parsed), accelerator) << text;
  }
}

// Different orders, cases and aliases of one combination give one text, with Control before Shift
// and the key uppercased.
TEST(ShortcutText, OneCombinationHasOneCanonicalText) {
  for (const char* text : {"CommandOrControl+Shift+S", "Shift+Ctrl+s", "control+SHIFT+KeyS"}) {
    auto parsed = parse_shortcut(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(canonical_shortcut_text(*parsed), "Control+Shift+S") << text;
  }
}

TEST(ShortcutText, FailuresNameTheTextAndTheFault) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "shortcut \"\" holds an empty token"},
      {"Ctrl++S", "shortcut \"Ctrl++S\" holds an empty token"},
      {"Ctrl+Shift+", "shortcut \"Ctrl+Shift+\" holds an empty token"},
      {"Ctrl+ +S", "shortcut \"Ctrl+ +S\" holds an empty token"},
      {"S+Ctrl", "shortcut \"S+Ctrl\": the modifiers must come first, followed by exactly one key"},
      {"Ctrl+A+B",
       "shortcut \"Ctrl+A+B\": the modifiers must come first, followed by exactly one key"},
      {"Ctrl+Shift",
       "shortcut \"Ctrl+Shift\": the modifiers must come first, followed by exactly one key"},
      {"Ctrl+F25", "shortcut \"Ctrl+F25\": key \"F25\" is not recognised"},
      {"Ctrl+F0", "shortcut \"Ctrl+F0\": key \"F0\" is not recognised"},
      {"Hyper+S", "shortcut \"Hyper+S\": key \"Hyper\" is not recognised"},
      {"Ctrl+Numpad1", "shortcut \"Ctrl+Numpad1\": key \"Numpad1\" is not recognised"},
      {"Ctrl+é", "shortcut \"Ctrl+é\": key \"é\" is not recognised"},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_shortcut(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), error);
  }
}

}  // namespace
}  // namespace tessary::platform
