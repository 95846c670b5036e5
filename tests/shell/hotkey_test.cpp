/*
 * Tests register_hotkey against the fake shortcut service. Registering records the settings text
 * as given in the state, while the service holds its own normalized form. Each new registration
 * first removes the previous one. A disabled, blank or refused shortcut leaves none registered and
 * nothing recorded. hotkey_failure_line turns a failure text into the line start-up prints.
 */
#include "shell/hotkey.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace tessary {
namespace {

struct HotkeyTest : DesktopFixture {
  // Starts from a default Settings with only the two hotkey fields set.
  Result<void> register_with(bool enabled, std::string hotkey) {
    Settings s;
    s.hotkeyEnabled = enabled;
    s.hotkey = std::move(hotkey);
    return register_hotkey(app, *state, s);
  }
  std::optional<std::string> recorded() { return *state->registered_hotkey.lock(); }
  platform::FakeShortcuts& service() { return app.fake_shortcuts; }
};

TEST_F(HotkeyTest, RegistersAndRecordsTheTextAsGiven) {
  ASSERT_TRUE(register_with(true, "CommandOrControl+Shift+S"));
  EXPECT_EQ(recorded(), "CommandOrControl+Shift+S");
  // The fake service keeps the normalized text, with "CommandOrControl" turned into "Control".
  EXPECT_EQ(service().registered, std::set<std::string>{"Control+Shift+S"});

  // The same shortcut again: unregistered and registered anew, both times successfully.
  ASSERT_TRUE(register_with(true, "CommandOrControl+Shift+S"));
  EXPECT_EQ(service().calls, (std::vector<std::string>{"register CommandOrControl+Shift+S",
                                                       "unregister CommandOrControl+Shift+S",
                                                       "register CommandOrControl+Shift+S"}));
  EXPECT_EQ(recorded(), "CommandOrControl+Shift+S");
}

TEST_F(HotkeyTest, DisabledOrBlankRemovesTheShortcutWithoutError) {
  for (auto [enabled, text] : std::vector<std::pair<bool, std::string>>{
           {true, "   "}, {true, ""}, {true, "\u3000"}, {false, "Alt+K"}}) {
    ASSERT_TRUE(register_with(true, "Alt+J"));
    ASSERT_TRUE(register_with(enabled, text)) << text;
    EXPECT_EQ(recorded(), std::nullopt) << text;
    EXPECT_TRUE(service().registered.empty()) << text;
  }
}

TEST_F(HotkeyTest, ARefusedShortcutLeavesNoneActive) {
  ASSERT_TRUE(register_with(true, "Alt+J"));
  service().taken.insert("Control+Shift+S");
  // "Ctrl+Shift+S" normalizes to the taken "Control+Shift+S", so the service refuses it. The error
  // quotes the text as typed, and the earlier Alt+J, already unregistered, is not restored.
  auto refused = register_with(true, "Ctrl+Shift+S");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "快捷键不可用（可能已被其他应用占用）：HotKey already registered: Ctrl+Shift+S");
  EXPECT_EQ(recorded(), std::nullopt);
  EXPECT_TRUE(service().registered.empty());
}

TEST_F(HotkeyTest, AnUnparsableShortcutIsReportedWithItsCause) {
  ASSERT_TRUE(register_with(true, "Alt+J"));
  // A modifier after the key cannot be parsed; the error carries the parser's cause after the
  // common prefix.
  auto refused = register_with(true, "Shift+S+Ctrl");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "快捷键不可用（可能已被其他应用占用）：shortcut \"Shift+S+Ctrl\""))
      << refused.error();
  EXPECT_EQ(recorded(), std::nullopt);
  EXPECT_TRUE(service().registered.empty());
}

TEST_F(HotkeyTest, ThePressReachesTheHandlerOnlyWhileRegistered) {
  std::vector<std::string> pressed;
  service().set_handler([&](const std::string& text) { pressed.push_back(text); });
  ASSERT_TRUE(register_with(true, "CommandOrControl+Shift+S"));
  EXPECT_TRUE(service().press("CommandOrControl+Shift+S"));
  ASSERT_TRUE(register_with(false, "CommandOrControl+Shift+S"));
  EXPECT_FALSE(service().press("CommandOrControl+Shift+S"));
  EXPECT_EQ(pressed, std::vector<std::string>{"CommandOrControl+Shift+S"});
}

TEST(HotkeyFailureLine, SaysTheShortcutNeedsX11WhereTheDisplayHasNoneElseGivesTheFailure) {
  // failure → the start-up's line
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"快捷键不可用（可能已被其他应用占用）：global shortcuts need an X11 display",
       "tessary: the global shortcut is off: global shortcuts need an X11 display"},
      {"快捷键不可用（可能已被其他应用占用）：HotKey already registered: Ctrl+Shift+S",
       "快捷键不可用（可能已被其他应用占用）：HotKey already registered: Ctrl+Shift+S"},
  };
  // Only the missing-X11 failure is rewritten into a start-up line without the prefix; the other
  // failure is printed unchanged.
  for (const auto& [failure, line] : cases) EXPECT_EQ(hotkey_failure_line(failure), line);
}

}  // namespace
}  // namespace tessary
