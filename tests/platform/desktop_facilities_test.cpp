// The tray and the global shortcut on the real desktop services: keybinder's grab on the X server
// (Xvfb in CI), pressed with xdotool, and the indicator's GTK menu.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/capture.h"
#include "library/library_data.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/desktop_session.h"
#include "platform/fake/fake_app.h"
#include "platform/linux/appindicator_tray.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/keybinder_shortcuts.h"
#include "settings/settings.h"
#include "shell/hotkey.h"
#include "shell/setup_app.h"
#include "support/held_site.h"
#include "support/temp_dir.h"

namespace tessary::platform {
namespace {

using namespace std::chrono_literals;

// The fake application with the real clipboard and the real shortcut service.
class DesktopApp final : public AppHandle {
 public:
  // Only the clipboard and the shortcut service are real; every other facility is forwarded to the
  // fake, so events such as notices can be read back through fake.
  FakeApp fake;
  GtkTextClipboard real_clipboard;
  KeybinderShortcuts real_shortcuts;

  Windows& windows() override { return fake.windows(); }
  Events& events() override { return fake.events(); }
  MainLoop& main_loop() override { return fake.main_loop(); }
  Dialogs& dialogs() override { return fake.dialogs(); }
  Opener& opener() override { return fake.opener(); }
  SystemPaths& paths() override { return fake.paths(); }
  Clipboard& clipboard() override { return real_clipboard; }
  CredentialStore& credentials() override { return fake.credentials(); }
  Tray& tray() override { return fake.tray(); }
  GlobalShortcuts& shortcuts() override { return real_shortcuts; }
  PopupMenus& menus() override { return fake.menus(); }
};

// root is declared first and so destroyed last, after the app, runtime and site that may still
// touch its files.
struct GlobalShortcutTest : ::testing::Test {
  TempDir root{"tessary-shortcut"};
  DesktopApp app;
  Runtime runtime{1};
  HeldSite site;
  std::shared_ptr<AppState> state;

  // Without a display, xdotool or xclip the test is skipped. The default main context is acquired
  // so that GTK callbacks run on this thread, and each shortcut press goes to on_global_shortcut
  // with a fresh CommandContext.
  void SetUp() override {
    if (!on_display()) GTEST_SKIP() << "no X display";
    if (!have_program("xdotool") || !have_program("xclip"))
      GTEST_SKIP() << "xdotool or xclip missing";
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    state = make_app_state(app, root / "rules.json", site.client(), load_library(root / "Library"),
                           Rules{});
    app.shortcuts().set_handler([this](const std::string& shortcut) {
      on_global_shortcut(CommandContext{app, state, runtime}, shortcut, ShortcutState::Pressed);
    });
  }
  // state is null when SetUp skipped, so nothing needs undoing. The hotkey is switched off first,
  // so no press arrives during cleanup, and the runtime is joined before the context is released.
  void TearDown() override {
    if (!state) return;
    Settings off;
    off.hotkeyEnabled = false;
    (void)register_hotkey(app, *state, off);
    // Taking the clipboard back ends the xclip that served it.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "", -1);
    site.finish(*state);
    runtime.join();
    g_main_context_release(nullptr);
  }

  // The payload of each "notice" event, in the order the fake recorded them.
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& e : app.fake.events_named("notice"))
      out.push_back(e.payload.get<std::string>());
    return out;
  }
};

TEST_F(GlobalShortcutTest, APressSavesTheClipboardIntoTheShortcutTarget) {
  Settings settings;  // "CommandOrControl+Shift+S", enabled
  settings.shortcutCollection = "快捷";
  // The settings are written into the library store before registering, so the handler reads the
  // same collection and shortcut.
  state->library_store->lock()->settings = settings;
  auto registered = register_hotkey(app, *state, settings);
  ASSERT_TRUE(registered) << registered.error();

  ASSERT_EQ(std::system("printf %s 'http://127.0.0.1:9/notes/1' | xclip -selection clipboard"), 0);
  ASSERT_EQ(std::system("xdotool key ctrl+shift+s"), 0);
  // The main loop must be pumped so that the grabbed key reaches the handler; the item must then
  // be in memory and also saved under root/Library.
  ASSERT_TRUE(pump_until([&] { return !notices().empty(); }, 10s)) << "no notice";
  EXPECT_EQ(notices(), std::vector<std::string>{"已保存剪贴板内容"});
  auto items = state->library_store->lock()->items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].url, "http://127.0.0.1:9/notes/1");
  EXPECT_EQ(items[0].collection, "快捷");
  EXPECT_EQ(load_library(root / "Library").items.size(), 1u);

  // Turned off, the keys no longer reach the program.
  settings.hotkeyEnabled = false;
  ASSERT_TRUE(register_hotkey(app, *state, settings));
  ASSERT_EQ(std::system("xdotool key ctrl+shift+s"), 0);
  // Once the hotkey is disabled, half a second of pumping must bring no second notice.
  EXPECT_FALSE(pump_until([&] { return notices().size() > 1; }, 500ms));
}

// "CommandOrControl", "Ctrl" and "Control" name the same combination, so the second registration
// fails with the error text shown. Only the first unregister succeeds, and an unknown key name is
// refused.
TEST_F(GlobalShortcutTest, OneCombinationIsRegisteredOnce) {
  auto& service = app.real_shortcuts;
  ASSERT_TRUE(service.register_shortcut("CommandOrControl+Alt+F9"));
  auto again = service.register_shortcut("Ctrl+Alt+F9");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "HotKey already registered: Ctrl+Alt+F9");
  EXPECT_TRUE(service.unregister_shortcut("Control+Alt+F9"));
  EXPECT_FALSE(service.unregister_shortcut("Control+Alt+F9"));
  EXPECT_FALSE(service.register_shortcut("Ctrl+Nothing"));
}

struct TrayTest : ::testing::Test {
  void SetUp() override {
    if (!on_display()) GTEST_SKIP() << "no X display";
  }
  // 16 × 16 pixels of 4 bytes (red, green, blue, alpha) gives 1024 bytes.
  static RgbaImage square(std::uint8_t red) {
    RgbaImage image{16, 16, {}};
    for (int i = 0; i < 16 * 16; ++i) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
    return image;
  }
  // The labels of the menu's items, "-" for a separator.
  static std::vector<std::string> labels(GtkMenu* menu) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next) {
      if (GTK_IS_SEPARATOR_MENU_ITEM(c->data)) {
        out.push_back("-");
      } else {
        out.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data)));
      }
    }
    g_list_free(children);
    return out;
  }
  // index counts separators too, so in the first menu index 2 is "quit".
  static void activate(GtkMenu* menu, int index) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, index)));
    g_list_free(children);
  }
};

// Activating a menu item calls the handler with that item's id. Creating an id twice fails,
// set_menu replaces all items, and calls for an unknown id return false.
TEST_F(TrayTest, MenuChoicesReachTheHandlerByTheirIds) {
  AppIndicatorTray tray("com.tolvereen.tessary.test");
  std::vector<std::string> chosen;
  TraySpec spec{"main", "Tessary", square(200),
                TrayMenu{{{false, "paste", "粘贴保存"}, {true, "", ""}, {false, "quit", "退出"}}},
                [&](const std::string& id) { chosen.push_back(id); }};
  ASSERT_TRUE(tray.create(spec));
  EXPECT_TRUE(tray.exists("main"));
  EXPECT_FALSE(tray.exists("other"));
  EXPECT_FALSE(tray.create(spec));
  ASSERT_NE(tray.gtk_menu("main"), nullptr);
  EXPECT_EQ(labels(tray.gtk_menu("main")), (std::vector<std::string>{"粘贴保存", "-", "退出"}));
  activate(tray.gtk_menu("main"), 2);
  activate(tray.gtk_menu("main"), 0);
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "paste"}));

  ASSERT_TRUE(tray.set_menu("main", TrayMenu{{{false, "open", "Open Tessary"}}}));
  EXPECT_EQ(labels(tray.gtk_menu("main")), std::vector<std::string>{"Open Tessary"});
  activate(tray.gtk_menu("main"), 0);
  EXPECT_EQ(chosen.back(), "open");

  EXPECT_TRUE(tray.set_icon("main", square(10)));
  // A 4 × 4 image needs 64 bytes, so three bytes of pixels are refused.
  EXPECT_FALSE(tray.set_icon("main", RgbaImage{4, 4, {1, 2, 3}}));
  EXPECT_TRUE(tray.set_visible("main", false));
  EXPECT_TRUE(tray.set_visible("main", true));
  EXPECT_FALSE(tray.set_visible("other", true));
}

}  // namespace
}  // namespace tessary::platform
