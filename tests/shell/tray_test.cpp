/*
 * Tests for the tray, run against the desktop fixture's fake tray, which keeps each icon under its
 * label and lets a test pick a menu entry by its id. The tests cover the menu in both languages,
 * creation with the icon chosen in the settings, a failed creation, and relabelling the menu. They
 * also cover what each entry does when picked: a random ready item, saving the clipboard, open and
 * quit. Last come the commands show_main_window, quit_app and localize_tray, called the way a page
 * would call them.
 */
#include "shell/tray.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "shell/app_icons.h"
#include "shell/png_image.h"

namespace tessary {
namespace {

using TrayTest = DesktopFixture;
using platform::TrayMenuEntry;

// The expected menu has five entries; the third is flagged true with an empty id and text, and it
// divides the paste and random actions from open and quit.
std::vector<TrayMenuEntry> menu_of(bool english) {
  const char* paste = english ? "Paste to Save" : "粘贴保存";
  const char* random = english ? "Surprise Me" : "随便看看";
  const char* open = english ? "Open Tessary" : "打开 Tessary";
  const char* quit = english ? "Quit" : "退出";
  return {{false, "paste", paste},
          {false, "random", random},
          {true, "", ""},
          {false, "open", open},
          {false, "quit", quit}};
}

// The status number goes into the URL, so items built for different statuses in one test never
// share a URL.
Item item_with_status(ItemStatus status) {
  Item item = new_item("https://x.com/a/status/" + std::to_string(static_cast<int>(status)), "X");
  item.status = status;
  return item;
}

TEST_F(TrayTest, MenuInBothLanguages) {
  for (bool english : {false, true}) {
    // The streamed flag shows which language failed.
    EXPECT_EQ(build_tray_menu(english).entries, menu_of(english)) << english;
  }
}

TEST_F(TrayTest, CreatedInChineseWithTheChosenIcon) {
  // The icon is set in the stored settings before the tray exists, so the pixel check below shows
  // that creation reads the setting.
  state->library_store->lock()->settings.appIcon = "Night";
  ASSERT_TRUE(create_tray(ctx()));
  ASSERT_TRUE(find_main_tray(app));
  const platform::FakeTrayIcon& icon = app.fake_tray.icons.at("main");
  EXPECT_EQ(icon.spec.tooltip, "Tessary");
  EXPECT_TRUE(icon.visible);
  EXPECT_EQ(icon.spec.menu.entries, menu_of(false));
  auto night = decode_png(app_icon_png("Night"));
  ASSERT_TRUE(night);
  EXPECT_EQ(icon.spec.icon.pixels, night->pixels);

  // There is only one tray "main".
  EXPECT_FALSE(create_tray(ctx()));
}

// The fake tray's failure text comes back unchanged as the error, and no main tray is left behind.
TEST_F(TrayTest, CreationFailureIsReturned) {
  app.fake_tray.create_failure = "no tray here";
  auto created = create_tray(ctx());
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no tray here");
  EXPECT_FALSE(find_main_tray(app));
}

// Switching from English back to Chinese must give the exact Chinese list, which shows that the
// whole entry list is replaced each time.
TEST_F(TrayTest, LocalizeReplacesTheWholeMenuAndNeedsATray) {
  localize_tray(app, true);  // no tray: nothing happens
  EXPECT_FALSE(find_main_tray(app));

  ASSERT_TRUE(create_tray(ctx()));
  localize_tray(app, true);
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.menu.entries, menu_of(true));
  localize_tray(app, false);
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.menu.entries, menu_of(false));
}

// Pending and failed items are not ready, so the random choice has nothing to open.
TEST_F(TrayTest, RandomWithoutReadyItemsOnlySendsTheNotice) {
  state->library_store->lock()->items = {item_with_status(ItemStatus::Pending),
                                         item_with_status(ItemStatus::Failed)};
  // The window is hidden first, so a visible window at the end would mean the choice showed it.
  ASSERT_TRUE(app.hide("main"));
  ASSERT_TRUE(create_tray(ctx()));
  app.fake_tray.choose("main", "random");
  EXPECT_EQ(notices(), std::vector<std::string>{"采集内容后会显示在这里"});
  EXPECT_EQ(count("open-item"), 0u);
  EXPECT_FALSE(main_window().visible);
}

TEST_F(TrayTest, RandomShowsTheWindowAndOpensAReadyItem) {
  Item ready = item_with_status(ItemStatus::Ready);
  // Only one of the two items is ready, so the random pick can only be that one and its id can be
  // checked exactly.
  state->library_store->lock()->items = {item_with_status(ItemStatus::Pending), ready};
  ASSERT_TRUE(app.hide("main"));
  // Hidden and minimized together, so the checks below show that both are undone and focus is
  // given.
  main_window().minimized = true;
  ASSERT_TRUE(create_tray(ctx()));
  app.fake_tray.choose("main", "random");
  auto opened = app.events_named("open-item");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].payload, Json(ready.id));
  EXPECT_TRUE(main_window().visible);
  EXPECT_FALSE(main_window().minimized);
  EXPECT_TRUE(main_window().focused);
  EXPECT_TRUE(notices().empty());
}

TEST_F(TrayTest, PasteSavesIntoTheInboxOrSendsTheFailure) {
  Settings s = stored_settings();
  // The shortcut collection and tags are set to non-default values, and the saved item below still
  // lands in the inbox with no tags.
  s.shortcutCollection = "稍后读";
  s.shortcutTags = {"快捷"};
  store_settings(s);
  ASSERT_TRUE(create_tray(ctx()));

  clear_clipboard();
  app.fake_tray.choose("main", "paste");
  // Whitespace alone counts as an empty clipboard and gets the same notice as a cleared one.
  set_clipboard("   \n");
  app.fake_tray.choose("main", "paste");
  EXPECT_EQ(notices(), (std::vector<std::string>{"剪贴板是空的", "剪贴板是空的"}));
  EXPECT_TRUE(items().empty());

  set_clipboard("随手记下的一段话");
  app.fake_tray.choose("main", "paste");
  EXPECT_EQ(notices().back(), "已保存剪贴板内容");
  ASSERT_EQ(items_on_disk().size(), 1u);
  EXPECT_EQ(items_on_disk()[0].collection, "收件箱");
  EXPECT_TRUE(items_on_disk()[0].tags.empty());
}

TEST_F(TrayTest, OpenQuitAndOtherIds) {
  ASSERT_TRUE(create_tray(ctx()));
  ASSERT_TRUE(app.hide("main"));
  // These ids differ from real ones only by case, by a trailing space, or by being empty or the
  // word separator, and none of them may show the window, emit an event or set an exit code.
  for (const char* other : {"", "Open", "separator", "paste "}) app.fake_tray.choose("main", other);
  EXPECT_FALSE(main_window().visible);
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_FALSE(app.exit_code);

  app.fake_tray.choose("main", "open");
  EXPECT_TRUE(main_window().visible);
  EXPECT_TRUE(main_window().focused);
  app.fake_tray.choose("main", "quit");
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(TrayTest, WindowCommands) {
  ASSERT_TRUE(app.hide("main"));
  main_window().minimized = true;
  // The outer optional is set when the command is known, and the inner result when it succeeded;
  // the reply itself is JSON null.
  auto shown = call("show_main_window");
  ASSERT_TRUE(shown && *shown);
  EXPECT_EQ(**shown, Json());
  EXPECT_TRUE(main_window().visible);
  EXPECT_FALSE(main_window().minimized);
  EXPECT_TRUE(main_window().focused);

  ASSERT_TRUE(app.close("main"));
  shown = call("show_main_window");  // no main window: nothing, and still null
  ASSERT_TRUE(shown && *shown);

  auto quit = call("quit_app");
  ASSERT_TRUE(quit && *quit);
  EXPECT_EQ(**quit, Json());
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(TrayTest, LocalizeTrayCommand) {
  auto r = call("localize_tray", {{"english", true}});
  ASSERT_TRUE(r && *r);  // without a tray: null all the same
  EXPECT_EQ(**r, Json());

  ASSERT_TRUE(create_tray(ctx()));
  r = call("localize_tray", {{"english", true}});
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.menu.entries, menu_of(true));

  // A missing field, a string and a null each fail with the same message prefix, and the check
  // after the loop shows that the menu is left as it was.
  for (Json bad : {Json::object(), Json{{"english", "true"}}, Json{{"english", nullptr}}}) {
    r = call("localize_tray", bad);
    ASSERT_TRUE(r);
    ASSERT_FALSE(*r);
    EXPECT_TRUE(r->error().starts_with("invalid args `english` for command `localize_tray`"))
        << r->error();
  }
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.menu.entries, menu_of(true));
}

}  // namespace
}  // namespace tessary
