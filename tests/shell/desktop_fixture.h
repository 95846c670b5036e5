#pragma once
// The capture fixture (a library on real files, the fake application) with a main window, and a
// way to call commands through the dispatcher.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "library/capture_fixture.h"
#include "library/library_store.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/dispatcher.h"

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

  // Calls a command on the main thread as the pages do; none when the name is unknown.
  std::optional<Result<Json>> call(std::string name, Json args = Json::object()) {
    std::optional<Result<Json>> got;
    Invocation inv{std::move(name), std::move(args), "main",
                   ReplyChannel([&](Result<Json> r) { got = std::move(r); })};
    if (!handle_invoke(CommandContext{app, state, runtime, "main"}, std::move(inv)))
      return std::nullopt;
    return got;
  }
};

}  // namespace tessary
