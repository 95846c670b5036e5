#pragma once
// A library on real files in a temporary folder, the fake application and a small runtime, for the
// capture and clipboard-watcher tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/capture.h"
#include "library/library_data.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/file_text.h"
#include "support/held_site.h"
#include "support/temp_dir.h"

namespace tessary {

struct CaptureFixture : ::testing::Test {
  TempDir root{"tessary-capture"};
  std::filesystem::path dir = root / "Library";
  platform::FakeApp app;
  Runtime runtime{1};
  HeldSite site;
  std::shared_ptr<AppState> state;

  void SetUp() override {
    state = make_app_state(app, root / "rules.json", site.client(), load_library(dir), Rules{});
  }
  void TearDown() override {
    site.finish(*state);
    runtime.join();
  }

  CommandContext ctx() { return CommandContext{app, state, runtime}; }

  void set_clipboard_result(Result<std::optional<std::string>> text) {
    std::lock_guard l(app.mutex);
    app.clipboard_text = std::move(text);
  }
  void set_clipboard(std::string text) { set_clipboard_result(std::optional<std::string>(text)); }
  void clear_clipboard() { set_clipboard_result(std::optional<std::string>{}); }

  std::vector<Item> items() { return state->library_store->lock()->items; }
  // The items as items.json holds them now.
  std::vector<Item> items_on_disk() { return load_library(dir).items; }
  std::string items_file() { return read_file_text(dir / "items.json"); }
  std::size_t count(std::string_view event) { return app.events_named(event).size(); }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& e : app.events_named("notice")) out.push_back(e.payload.get<std::string>());
    return out;
  }
  // items.json cannot be written while a folder stands where its temporary file goes.
  // A folder with something in it where the temporary file must go: every save of items.json fails.
  void break_items_file() { std::filesystem::create_directories(dir / "items.json.tmp" / "x"); }
  void unbreak_items_file() { std::filesystem::remove_all(dir / "items.json.tmp"); }
};

}  // namespace tessary
