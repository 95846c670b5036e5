/*
 * Checks the main window's close rule. on_main_window_event returns false and hides the main
 * window when a state is given, the library settings have the pet on and the label is "main". The
 * other tested cases return true so the close goes ahead and the window stays visible: pet off,
 * another label, no state, or a poisoned library store.
 */
#include "shell/close_rule.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "library/library_data.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"

namespace tessary {
namespace {

struct CloseRule : ::testing::Test {
  platform::FakeApp app;
  std::shared_ptr<AppState> state =
      make_app_state(app, "/tmp/rules.json", nullptr, LibraryData{}, Rules{});
  void SetUp() override {
    ASSERT_TRUE(app.create({.label = "main", .page = "index.html", .title = "Tessary"}));
    ASSERT_TRUE(app.create({.label = "pet", .page = "pet.html", .title = "Tessary Pet"}));
  }
  // Writes through the library store's lock, the same settings the close rule reads the pet flag
  // from.
  void set_pet(bool on) { state->library_store->lock()->settings.petEnabled = on; }
};

TEST_F(CloseRule, PetEnabledHidesTheMainWindowInsteadOfClosing) {
  set_pet(true);
  EXPECT_FALSE(on_main_window_event(app, state.get(), "main"));
  EXPECT_FALSE(app.window_records.at("main").visible);
}

TEST_F(CloseRule, OtherCasesClose) {
  set_pet(false);
  EXPECT_TRUE(on_main_window_event(app, state.get(), "main"));
  set_pet(true);
  EXPECT_TRUE(on_main_window_event(app, state.get(), "pet"));
  EXPECT_TRUE(on_main_window_event(app, nullptr, "main"));
  EXPECT_TRUE(app.window_records.at("main").visible);
}

TEST_F(CloseRule, PoisonedLibraryLetsTheCloseProceed) {
  set_pet(true);
  state->library_store->poison_for_test();
  EXPECT_TRUE(on_main_window_event(app, state.get(), "main"));
  EXPECT_TRUE(app.window_records.at("main").visible);
}

}  // namespace
}  // namespace tessary
