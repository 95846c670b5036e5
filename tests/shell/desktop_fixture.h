#pragma once
// The capture fixture (a library on real files, the fake application) with a main window, and a
// way to call commands through the dispatcher.
#include <gtest/gtest.h>

#include <optional>

#include "library/capture_fixture.h"
#include "library/library_store.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/command_harness.h"

namespace tessary {

struct DesktopFixture : CaptureFixture {
  void SetUp() override {
    CaptureFixture::SetUp();
    ASSERT_TRUE(app.create(platform::WindowSpec{.label = "main", .page = "index.html"}));
  }

  platform::FakeWindow& main_window() { return app.window_records.at("main"); }
  Settings stored_settings() { return state->library_store->lock()->settings; }
  void store_settings(const Settings& s) { state->library_store->lock()->settings = s; }
  std::filesystem::path settings_path() { return settings_file_path(dir); }

  // Calls a command from the main window as the pages do; none when the name is unknown.
  std::optional<Result<Json>> call(std::string name, Json args = Json::object()) {
    return call_command(CommandContext{app, state, runtime, "main"}, std::move(name),
                        std::move(args));
  }
};

}  // namespace tessary
