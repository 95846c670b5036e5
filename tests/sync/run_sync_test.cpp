/*
 * Tests run_sync_with, which runs one sync pass through an engine function the test supplies. It
 * publishes a sync-status event before and after the pass, and a library-changed event when the
 * pass changes items or fails. The fixture builds app state over a FakeApp with sync on for a
 * fixed address and user. The engine receives a WebDavTarget with the password from the app's
 * secrets and an account key. The last two tests go through the sync_now command on a Runtime
 * instead, exercising the iCloud provider and sync being off.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/rules.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"
#include "sync/backup_run.h"
#include "sync/run_sync.h"

namespace tessary {
namespace {

constexpr std::string_view kAddress = "http://127.0.0.1:9/dav/";

// A library with sync on and an engine the test writes; no server is ever asked.
class RunSync : public ::testing::Test {
 protected:
  // The library folder is only named here, not created; the iCloud test depends on it still being
  // absent after the command.
  RunSync() {
    LibraryData library;
    library.library_dir = root / "Library";
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = std::string(kAddress);
    library.settings.webdavUsername = "ann";
    state = make_app_state(app, root / "rules.json", nullptr, std::move(library), Rules{});
  }

  // Rebuilds each sync-status payload as a SyncStatus; a null lastSuccess or error stays an empty
  // optional.
  std::vector<SyncStatus> status_events() {
    std::vector<SyncStatus> out;
    for (const auto& e : app.events_named("sync-status")) {
      SyncStatus s;
      s.running = e.payload.at("running").get<bool>();
      if (!e.payload.at("lastSuccess").is_null()) s.lastSuccess = e.payload.at("lastSuccess");
      if (!e.payload.at("error").is_null()) s.error = e.payload.at("error");
      out.push_back(s);
    }
    return out;
  }
  std::size_t library_changed() { return app.events_named("library-changed").size(); }
  void edit_settings(const std::function<void(Settings&)>& edit) {
    edit(state->library_store->lock()->settings);
  }

  TempDir root{"tessary-run-sync"};
  platform::FakeApp app;
  std::shared_ptr<AppState> state;
};

TEST_F(RunSync, AnIdlePassSendsTwoStatusEventsAndNoLibraryChange) {
  app.secrets["webdav-password"] = "pw";
  WebDavTarget seen;
  auto status =
      run_sync_with(app, *state, [&](WebDavTarget target, AppState&) -> Result<ChangedItems> {
        seen = std::move(target);
        EXPECT_TRUE(state->sync_status->lock()->running);
        return ChangedItems{};
      });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(seen.password, "pw");
  EXPECT_EQ(seen.account_key, "http://127.0.0.1:9/dav\nann");

  EXPECT_FALSE(status->running);
  ASSERT_TRUE(status->lastSuccess);
  // lastSuccess is a timestamp carrying a +00:00 offset.
  EXPECT_TRUE(status->lastSuccess->ends_with("+00:00")) << *status->lastSuccess;
  EXPECT_FALSE(status->error);
  EXPECT_EQ(*state->sync_status->lock(), *status);
  const auto events = status_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (SyncStatus{true, std::nullopt, std::nullopt}));
  EXPECT_EQ(events[1], *status);
  EXPECT_EQ(library_changed(), 0u);
}

// The status starts with an earlier success and an old error. A change is sent as its ids and
// removals, while a failure sends a library-changed event marking everything as changed.
TEST_F(RunSync, AChangeOrAFailureSendsLibraryChangedAndAFailureKeepsTheLastSuccess) {
  *state->sync_status->lock() = SyncStatus{false, "earlier", "old error"};
  auto changed = run_sync_with(app, *state, [](WebDavTarget, AppState&) -> Result<ChangedItems> {
    return ChangedItems{.all = false, .ids = {"a"}, .removed = {"b"}};
  });
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(library_changed(), 1u);
  EXPECT_EQ(app.events_named("library-changed").back().payload,
            Json::parse(R"({"all":false,"ids":["a"],"removed":["b"]})"));
  const std::string success = *changed->lastSuccess;
  EXPECT_NE(success, "earlier");

  auto failed = run_sync_with(app, *state, [](WebDavTarget, AppState&) -> Result<ChangedItems> {
    return fail("WebDAV 同步失败：HTTP 507");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "WebDAV 同步失败：HTTP 507");
  EXPECT_EQ(library_changed(), 2u);
  EXPECT_EQ(app.events_named("library-changed").back().payload,
            Json::parse(R"({"all":true,"ids":[],"removed":[]})"));
  // The failed pass keeps the success time from the pass before it and records its own error.
  EXPECT_EQ(*state->sync_status->lock(), (SyncStatus{false, success, "WebDAV 同步失败：HTTP 507"}));
  // The error of a pass disappears as soon as the next one starts.
  EXPECT_EQ(status_events().at(2), (SyncStatus{true, success, std::nullopt}));
}

// Each edit is made from inside the engine, and each is tried with the engine succeeding and
// failing. Settings are put back before every run. Either way the answer is kSyncSettingsChanged,
// and the status resets to an empty SyncStatus, losing even the earlier success.
TEST_F(RunSync, SettingsChangedDuringThePassDropItsResultAndResetTheStatus) {
  const std::function<void(Settings&)> edits[] = {
      [](Settings& s) { s.webdavSyncEnabled = false; },
      [](Settings& s) { s.webdavAddress = "http://127.0.0.1:9/other/"; },
      [](Settings& s) { s.webdavUsername = "bob"; },
  };
  for (const auto& edit : edits) {
    for (bool engine_fails : {false, true}) {
      edit_settings([](Settings& s) {
        s.webdavSyncEnabled = true;
        s.webdavAddress = std::string(kAddress);
        s.webdavUsername = "ann";
      });
      *state->sync_status->lock() = SyncStatus{false, "earlier", std::nullopt};
      auto answer =
          run_sync_with(app, *state, [&](WebDavTarget, AppState&) -> Result<ChangedItems> {
            edit_settings(edit);
            if (engine_fails) return fail("请先开启 WebDAV 自动同步");
            return ChangedItems::item("a");
          });
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), kSyncSettingsChanged);
      EXPECT_EQ(*state->sync_status->lock(), SyncStatus{});
      EXPECT_EQ(status_events().back(), SyncStatus{});
    }
  }
}

// This address is refused before the engine runs. The refusal is still stored as the status error
// and sends one library-changed event.
TEST_F(RunSync, AnAddressThatIsRefusedFailsWithoutRunningTheEngine) {
  edit_settings([](Settings& s) { s.webdavAddress = "http://dav.example/remote/"; });
  bool ran = false;
  auto answer = run_sync_with(app, *state, [&](WebDavTarget, AppState&) -> Result<ChangedItems> {
    ran = true;
    return ChangedItems{};
  });
  ASSERT_FALSE(answer);
  EXPECT_FALSE(ran);
  EXPECT_EQ(state->sync_status->lock()->error, answer.error());
  EXPECT_EQ(library_changed(), 1u);
}

// inside counts engines running at once; finding it above zero on entry marks an overlap. The
// first engine blocks until released, so the second pass can only queue behind the sync lock.
TEST_F(RunSync, ASecondPassWaitsForTheRunningOneAndAnswersForItself) {
  std::promise<void> first_entered;
  std::promise<void> release_first;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto engine = [&](bool first) {
    return [&, first](WebDavTarget, AppState&) -> Result<ChangedItems> {
      if (inside.fetch_add(1) != 0) overlapped = true;
      if (first) {
        first_entered.set_value();
        release_first.get_future().wait();
      }
      inside.fetch_sub(1);
      if (first) return fail("first");
      return ChangedItems{};
    };
  };
  auto first =
      std::async(std::launch::async, [&] { return run_sync_with(app, *state, engine(true)); });
  first_entered.get_future().wait();
  auto second =
      std::async(std::launch::async, [&] { return run_sync_with(app, *state, engine(false)); });
  // The second pass cannot have started its status: it waits for the sync lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After a 50 ms wait only the first pass's running event exists, so the second pass has not
  // published anything yet.
  EXPECT_EQ(status_events().size(), 1u);
  release_first.set_value();

  const auto first_answer = first.get();
  const auto second_answer = second.get();
  EXPECT_FALSE(overlapped);
  ASSERT_FALSE(first_answer);
  EXPECT_EQ(first_answer.error(), "first");
  ASSERT_TRUE(second_answer) << second_answer.error();
  EXPECT_FALSE(second_answer->error);
  const auto events = status_events();
  // The four events come in pass order: first running, first failing, second running, then
  // second's final status.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[0].running);
  EXPECT_EQ(events[1].error, "first");
  EXPECT_TRUE(events[2].running);
  EXPECT_EQ(events[3], *second_answer);
}

TEST_F(RunSync, ICloudFailsWithoutAnyRequestOrFile) {
  // The script server's address is set so that any request would show in its log, even though the
  // iCloud provider is chosen.
  ScriptServer server(std::filesystem::path(__FILE__).parent_path() / "fixtures" / "odd_webdav.py");
  edit_settings([&](Settings& s) {
    s.syncProvider = "icloud";
    s.webdavAddress = server.url();
  });
  Runtime runtime{1};
  const CommandContext ctx{app, state, runtime};
  auto reply = call_command(ctx, "sync_now");
  ASSERT_TRUE(reply);
  ASSERT_FALSE(*reply);
  EXPECT_EQ(reply->error(), kICloudMissing);
  // Joining the runtime waits for background work before the checks: there must be no request, no
  // Library folder, the iCloud error in the status and one library-changed event.
  runtime.join();
  EXPECT_EQ(server.requests(), "");
  EXPECT_FALSE(std::filesystem::exists(root / "Library"));
  EXPECT_EQ(state->sync_status->lock()->error, kICloudMissing);
  EXPECT_EQ(library_changed(), 1u);
}

TEST_F(RunSync, SyncNowWithSyncOffAnswersThatTheSettingsChanged) {
  // Sync off: the real engine runs until the snapshot refuses, and the settings rule answers.
  edit_settings([](Settings& s) { s.webdavSyncEnabled = false; });
  // The library folder exists so that a staging folder left in it would be seen.
  std::filesystem::create_directories(root / "Library");
  Runtime runtime{1};
  const CommandContext ctx{app, state, runtime};
  auto reply = call_command(ctx, "sync_now");
  ASSERT_TRUE(reply);
  ASSERT_FALSE(*reply);
  EXPECT_EQ(reply->error(), kSyncSettingsChanged);
  runtime.join();
  // The pass's staging folder went with it.
  for (const auto& entry : std::filesystem::directory_iterator(root / "Library")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".sync-staging-")) << entry.path();
  }
}

}  // namespace
}  // namespace tessary
