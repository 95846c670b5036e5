#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "sync/sync_scheduler.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// The scheduler on a thread of the test with a counting pass in place of the real one. Each pass
// waits until the test lets it end, so the test decides what happens while a pass runs.
class Scheduler : public ::testing::Test {
 protected:
  void start(bool enabled) {
    LibraryData library;
    library.settings.webdavSyncEnabled = enabled;
    state = make_app_state(app, "/tmp/rules.json", nullptr, std::move(library), Rules{});
    thread = std::jthread([this](std::stop_token stop) {
      sync_scheduler(app, *state, SchedulerTiming{.quiet = 1h, .settle = 1ms}, stop, [this] {
        std::unique_lock l(mutex);
        ++passes;
        changed.notify_all();
        changed.wait(l, [&] { return released >= passes; });
      });
    });
  }
  // False when the passes have not come within the bound (TearDown then lets them all end).
  [[nodiscard]] bool wait_for_passes(int n) {
    std::unique_lock l(mutex);
    return changed.wait_for(l, 10s, [&] { return passes >= n; });
  }
  void release_pass() {
    std::lock_guard l(mutex);
    ++released;
    changed.notify_all();
  }
  // Lets every pass end, stops the scheduler and gives how many passes ran.
  int stop() {
    {
      std::lock_guard l(mutex);
      released = 1000;
      changed.notify_all();
    }
    thread.request_stop();
    state->sync_wakeup.notify_one();
    thread.join();
    std::lock_guard l(mutex);
    return passes;
  }
  void TearDown() override {
    if (thread.joinable()) stop();
  }

  platform::FakeApp app;
  std::shared_ptr<AppState> state;
  std::mutex mutex;
  std::condition_variable changed;
  int passes = 0;
  int released = 0;
  std::jthread thread;
};

TEST_F(Scheduler, ABurstOfWakeUpsDuringAPassGivesExactlyOneMorePass) {
  start(true);
  ASSERT_TRUE(wait_for_passes(1));  // the start-up pass
  for (int i = 0; i < 5; ++i) state->sync_wakeup.notify_one();
  release_pass();
  ASSERT_TRUE(wait_for_passes(2));
  release_pass();
  // Stopping goes through one more wake-up; a third pass would have had to start before it.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(stop(), 2);
}

TEST_F(Scheduler, SyncOffMeansNoPassAtStartOrOnWakeUp) {
  start(false);
  state->sync_wakeup.notify_one();
  std::this_thread::sleep_for(100ms);
  state->library_store->lock()->settings.webdavSyncEnabled = true;
  state->sync_wakeup.notify_one();
  ASSERT_TRUE(wait_for_passes(1));
  release_pass();
  EXPECT_EQ(stop(), 1);
}

}  // namespace
}  // namespace tessary
