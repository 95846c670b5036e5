/*
 * Runs sync passes on a background thread: one at start, then one each time a wake-up or the quiet
 * timeout ends a wait, skipped while the setting is off.
 */
#include "sync/sync_scheduler.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "app/app_state.h"
#include "library/library_store.h"
#include "sync/run_sync.h"

namespace tessary {
namespace {

bool sync_enabled(AppState& state) {
  // Read under the store's lock at every check, so switching sync off or on takes effect at the
  // next pass.
  return state.library_store->lock()->settings.webdavSyncEnabled;
}

}  // namespace

void sync_scheduler(platform::AppHandle& app, AppState& state, SchedulerTiming timing,
                    std::stop_token stop, ScheduledPass pass) {
  if (!pass) {
    pass = [&] {
      try {
        (void)run_sync(app, state);
      } catch (const std::exception& e) {
        // One broken pass must not end background sync for the rest of the run.
        std::fprintf(stderr, "WebDAV: %s\n", e.what());
      }
    };
  }
  if (sync_enabled(state)) pass();
  while (true) {
    const bool woken = state.sync_wakeup.wait_for(timing.quiet);
    // Stop is looked at only after a wait ends, so a stop request takes effect once a wake-up
    // arrives or the quiet spell runs out.
    if (stop.stop_requested()) return;
    if (woken) std::this_thread::sleep_for(timing.settle);
    if (sync_enabled(state)) pass();
  }
}

void start_sync_scheduler(platform::AppHandle& app, std::shared_ptr<AppState> state) {
  // The shared pointer moved into the thread keeps the state alive as long as the detached thread
  // runs.
  std::thread([&app, state = std::move(state)] {
    try {
      sync_scheduler(app, *state, SchedulerTiming{});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "WebDAV: %s\n", e.what());
    }
  }).detach();
}

}  // namespace tessary
