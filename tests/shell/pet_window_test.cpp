/*
 * Tests the desktop pet window: its size from the chosen height and the pet sheet's frames, its
 * default place in the primary monitor's bottom-right corner, and the saved position file. It also
 * tests sync_pet_window, which creates, shows, hides or updates the window from settings. The
 * fixture points the pets folder at an empty temporary directory through an environment variable.
 * It gives the fake application its own data folder and one primary monitor. Command tests go
 * through the dispatcher from the main window and check the settings, files and events each
 * command leaves.
 */
#include "shell/pet_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "settings/settings_file.h"
#include "shell/pet_position.h"
#include "shell/pet_window_geometry.h"
#include "support/file_text.h"

namespace tessary {
namespace {

using namespace std::string_literals;

TEST(PetWindowSize, FollowsTheFramesAtTheChosenHeight) {
  struct Case {
    std::uint32_t height, frame_width, frame_height, width;
  };
  for (const Case& c : {
           // Width is the height times frame width over frame height, with a minimum of 64:
           // 96·150/200 = 72, 128·300/200 = 192, and 96·100/200 = 48 is raised to 64. A zero frame
           // height is taken as 1, so 96·7 = 672.
           Case{96, 192, 192, 96}, Case{72, 192, 192, 72}, Case{128, 192, 192, 128},
           Case{96, 100, 200, 64},  // 48 raised to the minimum
           Case{96, 150, 200, 72}, Case{128, 300, 200, 192},
           Case{96, 7, 0, 672},  // a frame height of 0 counts as 1
       }) {
    const PetWindowSize size = pet_window_size(c.height, c.frame_width, c.frame_height);
    EXPECT_EQ(size.width, c.width) << c.frame_width << "x" << c.frame_height;
    EXPECT_EQ(size.height, c.height);
  }
}

TEST(PetCornerPosition, SitsInTheBottomRightCornerInLogicalPixels) {
  const PetWindowSize bee{96, 96};
  struct Case {
    platform::Monitor monitor;
    double x, y;
  };
  for (const Case& c : {
           // The corner sits 32 logical pixels from the right edge and 96 from the bottom:
           // 1920−96−32 = 1792 and 1080−96−96 = 888. Physical values are divided by the scale. So
           // 2880×1620 at 1.5 gives the same point, and the monitor at 1920,200 at scale 2 is
           // 640×512 at 960,100, giving 960+512 = 1472 and 100+320 = 420. The monitor at −1920 and
           // the one too small for the margins both come out at 0.
           Case{{0, 0, 1920, 1080, 1.0}, 1792, 888},
           Case{{0, 0, 2880, 1620, 1.5}, 1792, 888},
           Case{{0, 0, 1920, 1080, 0.5}, 1792, 888},  // below 1 counts as 1
           Case{{-1920, 0, 1920, 1080, 1.0}, 0, 888},
           Case{{0, 0, 100, 150, 1.0}, 0, 0},  // too small for the margins
           Case{{1920, 200, 1280, 1024, 2.0}, 1472, 420},
       }) {
    const LogicalPoint p = pet_corner_position(c.monitor, bee);
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.monitor.width << "@" << c.monitor.scale;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.monitor.height << "@" << c.monitor.scale;
  }
}

TEST(PrimaryMonitor, IsTheOneHoldingTheOriginElseThePrimary) {
  const platform::Monitor left{-1280, 0, 1280, 1024, 1.0, true};
  const platform::Monitor origin{0, 0, 1920, 1080, 1.5, false};
  const platform::Monitor far{4000, 0, 800, 600, 1.0, false};
  // The monitor holding the point (0, 0) wins over the one flagged primary. Without it the flagged
  // one is taken, and with neither, or with no monitors, there is none.
  EXPECT_EQ(platform::primary_monitor_of({left, origin})->width, 1920);
  EXPECT_EQ(platform::primary_monitor_of({far, left})->width, 1280);
  EXPECT_FALSE(platform::primary_monitor_of({far}));
  EXPECT_FALSE(platform::primary_monitor_of({}));
}

TEST(PetPositionFile, ReadsTheObjectAndArrayFormsOnly) {
  struct Case {
    const char* text;
    std::optional<std::pair<double, double>> saved;
  };
  // An object with numeric x and y, where other keys are ignored, or an array of exactly two
  // numbers is read, with surrounding whitespace allowed. A missing or repeated key, a string or
  // null, trailing text, a wrong count, an overflowing value such as 1e999, or another top-level
  // form gives none.
  for (const Case& c : std::initializer_list<Case>{
           {R"({"x":10,"y":20,"z":{"deep":[1,2]}})", std::pair{10.0, 20.0}},
           {" [10, 20.5]\n", std::pair{10.0, 20.5}},
           {R"({"y":-3.25e2,"x":0})", std::pair{0.0, -325.0}},
           {R"({"x":10})", std::nullopt},
           {R"({"x":10,"x":11,"y":20})", std::nullopt},
           {R"({"x":10,"y":"20"})", std::nullopt},
           {R"({"x":10,"y":null})", std::nullopt},
           {R"({"x":10,"y":20} x)", std::nullopt},
           {R"({"x":10,"y":20}{})", std::nullopt},
           {"[10]", std::nullopt},
           {"[10,20,30]", std::nullopt},
           {R"({"x":1e999,"y":0})", std::nullopt},
           {"10", std::nullopt},
           {"", std::nullopt},
       }) {
    const auto saved = parse_saved(c.text);
    ASSERT_EQ(saved.has_value(), c.saved.has_value()) << c.text;
    if (saved) {
      EXPECT_EQ(saved->x, c.saved->first) << c.text;
      EXPECT_EQ(saved->y, c.saved->second) << c.text;
    }
  }
}

TEST(PetPositionFile, WritesCompactNumbersThatReadBackExactly) {
  EXPECT_EQ(saved_text({812.5, 340}), R"({"x":812.5,"y":340})");
  // 0.1 + 0.2 is not exactly 0.3, so the written text must carry enough digits to read back the
  // same double; −1e300 checks a large exponent.
  const Saved odd{0.1 + 0.2, -1e300};
  const auto back = parse_saved(saved_text(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, odd.x);
  EXPECT_EQ(back->y, odd.y);
}

// The desktop with one primary monitor, an empty pets folder and an application data folder of
// the test's own.
struct PetWindowTest : DesktopFixture {
  TempDir pets{"tessary-pets"};

  void SetUp() override {
    DesktopFixture::SetUp();
    ::setenv("TESSARY_PETS_DIR", pets.path().c_str(), 1);
    app.app_data = root / "AppData";
    app.monitors = {{0, 0, 1920, 1080, 1.0, true}};
  }
  void TearDown() override {
    ::unsetenv("TESSARY_PETS_DIR");
    DesktopFixture::TearDown();
  }

  Settings pet_on() {
    Settings s = stored_settings();
    s.petEnabled = true;
    return s;
  }
  bool has_pet() { return app.window_records.contains("pet"); }
  platform::FakeWindow& pet() { return app.window_records.at("pet"); }
  std::vector<platform::EmittedEvent> config_changes() {
    return app.events_named("pet-config-changed");
  }
  void save_position(std::string_view text) {
    std::filesystem::create_directories(app.app_data);
    write_file_text(app.app_data / "pet-position.json", text);
  }
  // An installed pet whose sheet declares frames of the given size (an extended WebP header).
  void install_pet(const std::string& id, std::uint32_t frame_width, std::uint32_t frame_height) {
    const auto folder = pets / id;
    std::filesystem::create_directories(folder);
    write_file_text(
        folder / "pet.json",
        R"({"format":"tessary-pet","id":")" + id +
            R"(","displayName":"Test","description":"","spritesheetPath":"spritesheet.webp"})");
    std::string sheet = "RIFF\x16\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0"s;
    // The sheet's size is stored as frames times 8 across and 9 down, minus one, in three
    // little-endian bytes each; a 100×200 frame gives 799 and 1799.
    const std::uint32_t w = frame_width * 8 - 1, h = frame_height * 9 - 1;
    for (std::uint32_t v : {w, h})
      for (int i = 0; i < 3; ++i) sheet += static_cast<char>((v >> (8 * i)) & 0xff);
    write_file_text(folder / "spritesheet.webp", sheet);
  }
};

TEST_F(PetWindowTest, CreatesTheWindowInTheMonitorCorner) {
  // With no saved position and no installed pet, the window is 96×96 at the corner point (1792,
  // 888).
  sync_pet_window(app, pet_on());
  ASSERT_TRUE(has_pet());
  const platform::WindowSpec& spec = pet().spec;
  EXPECT_EQ(spec.page, "pet.html");
  EXPECT_EQ(spec.title, "Tessary Pet");
  EXPECT_EQ(spec.width, 96);
  EXPECT_EQ(spec.height, 96);
  EXPECT_EQ(spec.x, 1792);
  EXPECT_EQ(spec.y, 888);
  EXPECT_TRUE(spec.transparent);
  EXPECT_FALSE(spec.decorations);
  EXPECT_FALSE(spec.resizable);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_TRUE(spec.on_all_workspaces);
  EXPECT_TRUE(spec.skip_taskbar);
  EXPECT_TRUE(spec.visible);
  // A new page loads its configuration itself.
  EXPECT_TRUE(config_changes().empty());
}

TEST_F(PetWindowTest, SameLogicalCornerOnAScaledMonitor) {
  app.monitors = {{0, 0, 2880, 1620, 1.5, true}};
  sync_pet_window(app, pet_on());
  EXPECT_EQ(pet().spec.x, 1792);
  EXPECT_EQ(pet().spec.y, 888);
}

TEST_F(PetWindowTest, NoMonitorLeavesThePlaceToTheWindowSystem) {
  app.monitors.clear();
  sync_pet_window(app, pet_on());
  ASSERT_TRUE(has_pet());
  // Without a monitor the spec carries no x or y at all.
  EXPECT_FALSE(pet().spec.x);
  EXPECT_FALSE(pet().spec.y);
}

TEST_F(PetWindowTest, SizesFollowTheSettingAndTheSelectedPet) {
  struct Case {
    const char* size;
    const char* reference;
    int width, height;
  };
  install_pet("tall", 100, 200);
  install_pet("wide", 300, 200);
  for (const Case& c : {
           // Only exact lower-case size names are read, so "Large" falls back to 96. A reference
           // to a pet that is not installed falls back to a square window. "tall" at 96 gives 48,
           // which is raised to 64.
           Case{"small", "", 72, 72},
           Case{"large", "", 128, 128},
           Case{"Large", "", 96, 96},
           Case{"medium", "local:tall", 64, 96},
           Case{"large", "local:wide", 192, 128},
           Case{"medium", "local:gone", 96, 96},
       }) {
    // Removing the record forces a fresh creation, since an existing window is updated in place.
    app.window_records.erase("pet");
    Settings s = pet_on();
    s.petSize = c.size;
    s.petReference = c.reference;
    sync_pet_window(app, s);
    EXPECT_EQ(pet().spec.width, c.width) << c.size << " " << c.reference;
    EXPECT_EQ(pet().spec.height, c.height) << c.size << " " << c.reference;
  }
}

TEST_F(PetWindowTest, SavedPositionWinsOverTheCornerWhenValid) {
  struct Case {
    const char* text;
    int x, y;
  };
  for (const Case& c : {
           // Coordinates are rounded to whole pixels, −5000.4 to −5000 and 9000.6 to 9001. A
           // position off every screen is still used. Any unreadable file falls back to the
           // corner.
           Case{R"({"x":10,"y":20,"z":1})", 10, 20},
           Case{"[10,20]", 10, 20},
           Case{R"({"x":-5000.4,"y":9000.6})", -5000, 9001},  // off every screen: kept
           Case{R"({"x":10})", 1792, 888},
           Case{R"({"x":10,"x":10,"y":20})", 1792, 888},
           Case{R"({"x":10,"y":"20"})", 1792, 888},
           Case{R"({"x":10,"y":20}])", 1792, 888},
           Case{R"({"x":1e999,"y":20})", 1792, 888},
       }) {
    app.window_records.erase("pet");
    save_position(c.text);
    sync_pet_window(app, pet_on());
    EXPECT_EQ(pet().spec.x, c.x) << c.text;
    EXPECT_EQ(pet().spec.y, c.y) << c.text;
  }
}

TEST_F(PetWindowTest, HiddenWindowIsShownAgainInPlaceNotRebuilt) {
  sync_pet_window(app, pet_on());
  pet().position = {300, 400};  // where the user dragged it

  Settings off = pet_on();
  off.petEnabled = false;
  // Turning the pet off only hides the existing window and sends no configuration event.
  sync_pet_window(app, off);
  ASSERT_TRUE(has_pet());
  EXPECT_FALSE(pet().visible);
  EXPECT_TRUE(config_changes().empty());

  Settings large = pet_on();
  large.petSize = "large";
  pet().always_on_top = false;
  // Showing the window again restores always-on-top and resizes it to 128 while keeping the
  // dragged position. It also sends one configuration event with a null payload to the pet page,
  // which stayed loaded.
  sync_pet_window(app, large);
  EXPECT_TRUE(pet().visible);
  EXPECT_TRUE(pet().always_on_top);
  EXPECT_TRUE(pet().all_workspaces);
  EXPECT_EQ(pet().position.x, 300);
  EXPECT_EQ(pet().position.y, 400);
  EXPECT_EQ(pet().spec.width, 128);
  EXPECT_EQ(pet().spec.height, 128);
  const auto changes = config_changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].target, "pet");
  EXPECT_TRUE(changes[0].payload.is_null());
}

TEST_F(PetWindowTest, TurnedOffWithoutAWindowDoesNothing) {
  Settings off = pet_on();
  off.petEnabled = false;
  sync_pet_window(app, off);
  EXPECT_FALSE(has_pet());
}

TEST_F(PetWindowTest, FailedCreationIsOneLineOnStandardErrorAndRetriedLater) {
  // The failure is printed rather than returned, and no window record is left, so the next sync
  // tries the creation again.
  app.create_failure = "no display";
  testing::internal::CaptureStderr();
  sync_pet_window(app, pet_on());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "无法创建桌面宠物窗口：no display\n");
  EXPECT_FALSE(has_pet());
  EXPECT_TRUE(config_changes().empty());

  app.create_failure.reset();
  sync_pet_window(app, pet_on());
  EXPECT_TRUE(has_pet());
}

TEST_F(PetWindowTest, HidePetTurnsThePetOffOnDiskAndHidesTheWindow) {
  sync_pet_window(app, pet_on());
  // hide_pet changes both the stored settings and the settings file, hides but keeps the window,
  // and emits one settings-changed event.
  auto reply = call("hide_pet");
  ASSERT_TRUE(reply && *reply);
  EXPECT_TRUE((**reply).is_null());
  EXPECT_FALSE(stored_settings().petEnabled);
  EXPECT_FALSE(read_settings_file(settings_path())->petEnabled);
  ASSERT_TRUE(has_pet());
  EXPECT_FALSE(pet().visible);
  EXPECT_EQ(count("settings-changed"), 1u);
}

TEST_F(PetWindowTest, SetPetPositionWritesTheCompactFile) {
  // The data folder is created as needed and the numbers written compactly; a later window rounds
  // 812.5 to 813.
  auto reply = call("set_pet_position", {{"x", 812.5}, {"y", 340}});
  ASSERT_TRUE(reply && *reply);
  EXPECT_TRUE((**reply).is_null());
  // The application data folder did not exist yet.
  EXPECT_EQ(read_file_text(app.app_data / "pet-position.json"), R"({"x":812.5,"y":340})");

  // A later window opens there.
  sync_pet_window(app, pet_on());
  EXPECT_EQ(pet().spec.x, 813);
  EXPECT_EQ(pet().spec.y, 340);
}

TEST_F(PetWindowTest, SetPetPositionNeedsTwoNumbers) {
  // A missing coordinate or a string in place of a number gives an error reply, and no file is
  // written.
  for (const Json& args : {Json{{"x", 1}}, Json{{"x", 1}, {"y", "2"}}, Json{{"y", 2}}}) {
    auto reply = call("set_pet_position", args);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(*reply) << args.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(app.app_data / "pet-position.json"));
}

// The menu the desktop draws shows the page's labels in order; the reply is the chosen entry's
// action, or null when it closed without a choice.
TEST_F(PetWindowTest, PetMenuAnswersTheChosenEntrysAction) {
  const Json entries = Json::array({Json{{"action", "capture"}, {"label", "采集剪贴板"}},
                                    Json{{"action", "hide"}, {"label", "隐藏桌面宠物"}}});
  // next_menu_choice is the index the fake user picks; none means the menu closed without a
  // choice, and the reply is null.
  for (auto [choice, expected] : {std::pair{std::optional<std::size_t>(1), Json("hide")},
                                  std::pair{std::optional<std::size_t>(0), Json("capture")},
                                  std::pair{std::optional<std::size_t>(), Json(nullptr)}}) {
    app.next_menu_choice = choice;
    auto reply = call("choose_from_pet_menu", {{"entries", entries}});
    ASSERT_TRUE(reply && *reply) << (reply ? reply->error() : "unknown command");
    EXPECT_EQ(**reply, expected);
  }
  ASSERT_EQ(app.menus_shown.size(), 3u);
  // The calls come from the main window, so the menu is shown there, with the labels in the order
  // given.
  EXPECT_EQ(app.menus_shown[0].first, "main");
  EXPECT_EQ(app.menus_shown[0].second, (std::vector<std::string>{"采集剪贴板", "隐藏桌面宠物"}));
}

TEST_F(PetWindowTest, PetMenuNeedsEntriesWithActionAndLabelTexts) {
  // Entries must be an array of objects, each with a text action and a text label. Each failing
  // form is an error and no menu is shown.
  for (const Json& args :
       {Json::object(), Json{{"entries", "capture"}}, Json{{"entries", Json::array({"capture"})}},
        Json{{"entries", Json::array({Json{{"action", "capture"}}})}},
        Json{{"entries", Json::array({Json{{"action", 1}, {"label", "x"}}})}}}) {
    auto reply = call("choose_from_pet_menu", args);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(*reply) << args.dump();
  }
  EXPECT_TRUE(app.menus_shown.empty());
}

}  // namespace
}  // namespace tessary
