/*
 * Tests save_settings. On each save, even one with no differences, it stores the settings, tries
 * to write the settings file, wakes the sync loop and emits one settings-changed event. It
 * re-applies only the groups whose values differ from those stored before: sync status, window
 * icon, tray, pet window and global shortcut. The fixture starts like the program, with the tray,
 * shortcut and pet window set up from the stored settings. It also sets a non-default sync status
 * so a reset can be seen. Saves go straight through save_settings or through the save_settings
 * command with the arguments the pages send.
 */
#include "shell/save_settings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "desktop_fixture.h"
#include "settings/settings_writer.h"
#include "shell/app_icons.h"
#include "shell/hotkey.h"
#include "shell/pet_window.h"
#include "shell/png_image.h"
#include "shell/tray.h"
#include "sync/sync_status.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// The program as start-up leaves it with the stored settings: the tray, the shortcut.
struct SaveSettingsTest : DesktopFixture {
  void SetUp() override {
    DesktopFixture::SetUp();
    ASSERT_TRUE(create_tray(ctx()));
    ASSERT_TRUE(register_hotkey(app, *state, stored_settings()));
    sync_pet_window(app, stored_settings());
    ASSERT_TRUE(app.exists(std::string(kPetWindow)));
    // Cleared so each test sees only the shortcut calls its own save makes.
    app.fake_shortcuts.calls.clear();
    *state->sync_status->lock() = SyncStatus{true, "2024-01-01T00:00:00Z", "旧的错误"};
  }

  Result<void> save(const Settings& s) { return save_settings(ctx(), s); }
  std::optional<Result<Json>> save_through_page(Json settings) {
    return call("save_settings", {{"settings", std::move(settings)}});
  }

  // Waits no time, so this only reports whether the save already signaled the wakeup.
  bool woken() { return state->sync_wakeup.wait_for(0ms); }
  std::size_t settings_changed() { return count("settings-changed"); }
  bool sync_status_reset() { return *state->sync_status->lock() == SyncStatus{}; }
  platform::FakeTrayIcon& tray() { return app.fake_tray.icons.at("main"); }
  // How often the pet window was told to read its configuration again.
  std::size_t pet_told() {
    std::size_t n = 0;
    // Counts only events aimed at the pet window; each matching comparison adds 1.
    for (const auto& e : app.events_named(kPetConfigChanged)) n += e.target == kPetWindow;
    return n;
  }
  Settings on_disk() { return *read_settings_file(settings_path()); }
};

TEST_F(SaveSettingsTest, IdenticalSettingsStillWriteWakeAndTell) {
  // No file exists yet, so this also shows that a save with no differences still writes one.
  ASSERT_FALSE(std::filesystem::exists(settings_path()));
  const auto window_icon = main_window().icon;
  ASSERT_TRUE(save(stored_settings()));
  EXPECT_TRUE(std::filesystem::exists(settings_path()));
  EXPECT_EQ(on_disk(), default_settings());
  EXPECT_TRUE(woken());
  EXPECT_EQ(settings_changed(), 1u);
  // Nothing re-applied.
  EXPECT_FALSE(sync_status_reset());
  EXPECT_TRUE(app.fake_shortcuts.calls.empty());
  EXPECT_EQ(app.fake_tray.create_calls, 1);
  EXPECT_TRUE(tray().visible);
  EXPECT_EQ(main_window().icon.has_value(), window_icon.has_value());
  EXPECT_EQ(pet_told(), 0u);
}

// One changed group: which of the re-applying steps ran.
struct GroupCase {
  const char* name;
  void (*change)(Settings&);
  bool sync_reset, icon, tray_hidden, pet, shortcut;
};

struct SaveOneGroupTest : SaveSettingsTest, ::testing::WithParamInterface<GroupCase> {};

TEST_P(SaveOneGroupTest, OnlyTheGroupsThatChangedAreApplied) {
  const GroupCase& c = GetParam();
  Settings s = stored_settings();
  c.change(s);
  ASSERT_TRUE(save(s));
  EXPECT_EQ(stored_settings(), s);
  EXPECT_EQ(on_disk(), s);
  EXPECT_EQ(sync_status_reset(), c.sync_reset);
  EXPECT_EQ(main_window().icon.has_value(), c.icon);
  EXPECT_EQ(!tray().visible, c.tray_hidden);
  EXPECT_EQ(pet_told(), c.pet ? 1u : 0u);
  EXPECT_EQ(!app.fake_shortcuts.calls.empty(), c.shortcut);
  // An existing tray is never created again by a save.
  EXPECT_EQ(app.fake_tray.create_calls, 1);
  EXPECT_TRUE(woken());
  EXPECT_EQ(settings_changed(), 1u);
}

// In each case one group changes. The WebDAV and sync provider fields reset the sync status,
// appIcon sets the main window icon, and trayEnabled hides the tray. The pet fields tell the pet
// page, and the hotkey fields touch the shortcut service. The other keys re-apply nothing.
INSTANTIATE_TEST_SUITE_P(
    Groups, SaveOneGroupTest,
    ::testing::Values(
        GroupCase{"webdavUsername", [](Settings& s) { s.webdavUsername = "me"; }, true, false,
                  false, false, false},
        GroupCase{"webdavAddress", [](Settings& s) { s.webdavAddress = "https://dav"; }, true,
                  false, false, false, false},
        GroupCase{"syncProvider", [](Settings& s) { s.syncProvider = "icloud"; }, true, false,
                  false, false, false},
        GroupCase{"appIcon", [](Settings& s) { s.appIcon = "Crest"; }, false, true, false, false,
                  false},
        GroupCase{"trayEnabled", [](Settings& s) { s.trayEnabled = false; }, false, false, true,
                  false, false},
        GroupCase{"petSize", [](Settings& s) { s.petSize = "large"; }, false, false, false, true,
                  false},
        GroupCase{"petClickCapture", [](Settings& s) { s.petClickCapture = false; }, false, false,
                  false, true, false},
        GroupCase{"hotkey", [](Settings& s) { s.hotkey = "Alt+K"; }, false, false, false, false,
                  true},
        GroupCase{"hotkeyEnabled", [](Settings& s) { s.hotkeyEnabled = false; }, false, false,
                  false, false, true},
        GroupCase{"otherKeys",
                  [](Settings& s) {
                    s.language = "en";
                    s.webdavSyncEnabled = true;
                    s.shortcutTags = {"a"};
                    s.clipboardMode = "off";
                  },
                  false, false, false, false, false}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(SaveSettingsTest, TheTrayIsHiddenShownOrCreated) {
  Settings s = stored_settings();
  s.trayEnabled = false;
  ASSERT_TRUE(save(s));
  EXPECT_FALSE(tray().visible);
  // Switches the existing tray's menu to the English form; showing the tray again must keep that
  // menu rather than rebuild it.
  localize_tray(app, true);
  s.trayEnabled = true;
  ASSERT_TRUE(save(s));
  EXPECT_TRUE(tray().visible);
  EXPECT_EQ(app.fake_tray.create_calls, 1);
  EXPECT_EQ(tray().spec.menu, build_tray_menu(true));  // the same tray, menu as it was

  // Without a tray at start-up, turning it on creates one, in Chinese and with the saved icon.
  app.fake_tray.icons.clear();
  s.trayEnabled = false;
  // With the tray gone and the stored value off, the save sees a change and creates a tray with
  // the Chinese menu and the new Dusk icon.
  store_settings(s);
  s.trayEnabled = true;
  s.appIcon = "Dusk";
  ASSERT_TRUE(save(s));
  ASSERT_TRUE(find_main_tray(app));
  EXPECT_EQ(tray().spec.menu, build_tray_menu(false));
  EXPECT_EQ(tray().spec.icon.pixels, decode_png(app_icon_png("Dusk"))->pixels);

  // A failed creation is no error of the save.
  app.fake_tray.icons.clear();
  // Creation now fails, yet the save still succeeds and no tray exists.
  app.fake_tray.create_failure = "no tray";
  s.trayEnabled = false;
  store_settings(s);
  s.trayEnabled = true;
  ASSERT_TRUE(save(s));
  EXPECT_FALSE(find_main_tray(app));
}

TEST_F(SaveSettingsTest, ARefusedShortcutIsStoredWrittenAndReported) {
  app.fake_shortcuts.taken.insert("Control+Alt+K");
  Settings s = stored_settings();
  s.hotkey = "CmdOrCtrl+Alt+K";
  // The refused shortcut is still stored and written, the sync loop woken and the event emitted,
  // and only then is the registration error returned.
  auto r = save_through_page(settings_json(s));
  ASSERT_TRUE(r);
  ASSERT_FALSE(*r);
  EXPECT_EQ(r->error(),
            "快捷键不可用（可能已被其他应用占用）：HotKey already registered: CmdOrCtrl+Alt+K");
  EXPECT_EQ(stored_settings().hotkey, "CmdOrCtrl+Alt+K");
  EXPECT_EQ(on_disk().hotkey, "CmdOrCtrl+Alt+K");
  EXPECT_TRUE(app.fake_shortcuts.registered.empty());
  EXPECT_EQ(*state->registered_hotkey.lock(), std::nullopt);
  EXPECT_TRUE(woken());
  EXPECT_EQ(settings_changed(), 1u);

  // Saving the same again does not try again: nothing differs.
  app.fake_shortcuts.calls.clear();
  // The second save matches what is stored, so the hotkey group is not re-applied and the service
  // sees no calls.
  r = save_through_page(settings_json(s));
  ASSERT_TRUE(r && *r);
  EXPECT_TRUE(app.fake_shortcuts.calls.empty());
}

TEST_F(SaveSettingsTest, AFailedWriteIsReportedAfterEveryStep) {
  // A directory in the temporary file's place makes the write fail, and its path appears in the
  // error.
  std::filesystem::create_directories(dir / "settings.json.tmp");
  Settings s = stored_settings();
  s.appIcon = "Night";
  s.webdavUsername = "me";
  auto saved = save(s);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("无法保存设置："));
  EXPECT_NE(saved.error().find("settings.json.tmp"), std::string::npos) << saved.error();
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  // Everything else took effect.
  EXPECT_EQ(stored_settings(), s);
  EXPECT_TRUE(sync_status_reset());
  EXPECT_TRUE(main_window().icon.has_value());
  EXPECT_TRUE(woken());
  EXPECT_EQ(settings_changed(), 1u);
}

TEST_F(SaveSettingsTest, TheArgumentAsThePagesSendIt) {
  // An empty object stores the defaults and applies the groups whose stored value differed.
  Settings s = stored_settings();
  s.hotkeyEnabled = false;
  s.appIcon = "Night";
  s.webdavAddress = "https://dav";
  store_settings(s);
  // The stored values differ from the defaults in the hotkey, icon and WebDAV groups, so all three
  // are re-applied, and the default shortcut is registered again in its normalized form.
  auto r = save_through_page(Json::object());
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(**r, Json());
  EXPECT_EQ(stored_settings(), default_settings());
  EXPECT_TRUE(sync_status_reset());
  EXPECT_EQ(app.fake_shortcuts.registered, std::set<std::string>{"Control+Shift+S"});
  EXPECT_TRUE(main_window().icon.has_value());

  // The array form, values in key order.
  r = save_through_page(Json::array({"en", "dark", "Cubo"}));
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(stored_settings().language, "en");
  EXPECT_EQ(stored_settings().appIcon, "Cubo");
  EXPECT_EQ(stored_settings().hotkey, "CommandOrControl+Shift+S");

  // Unreadable arguments change nothing.
  const Settings before = stored_settings();
  // Cleared so the event count below covers only the failing calls.
  app.emitted.clear();
  // Null, a plain string, a wrongly typed field and an array whose first value is not a string are
  // all refused before anything is stored.
  for (Json bad : {Json(), Json("settings"), Json{{"petEnabled", "yes"}}, Json::array({1})}) {
    r = save_through_page(bad);
    ASSERT_TRUE(r);
    ASSERT_FALSE(*r);
    EXPECT_TRUE(r->error().starts_with("invalid args `settings` for command `save_settings`: "))
        << r->error();
  }
  // A call with no settings key at all fails with the same kind of error.
  r = call("save_settings");
  ASSERT_TRUE(r && !*r);
  EXPECT_TRUE(r->error().starts_with("invalid args `settings` for command `save_settings`: "));
  EXPECT_EQ(stored_settings(), before);
  EXPECT_EQ(settings_changed(), 0u);
}

}  // namespace
}  // namespace tessary
