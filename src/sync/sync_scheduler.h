#pragma once
// The background sync: a pass at start-up, then one after each wake-up (a library change, a
// settings save) or after a quiet spell, whenever WebDAV sync is switched on.
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;

struct SchedulerTiming {
  std::chrono::milliseconds quiet{30'000};  // longest wait between passes
  std::chrono::milliseconds settle{2'000};  // delay after a wake-up, so a burst makes one pass
};

// Runs a pass (its outcome shows only in the sync status).
using ScheduledPass = std::function<void()>;

// The scheduler's loop: a pass when sync is on, then for ever: wait for `sync_wakeup` or the quiet
// spell, after a wake-up wait `settle` more, and pass again when sync is on. Wake-ups during a pass
// or the settle delay are kept as one. Ends only when `stop` is requested and a wake-up is sent
// (tests); `pass` replaces the real pass (tests).
void sync_scheduler(platform::AppHandle& app, AppState& state, SchedulerTiming timing,
                    std::stop_token stop = {}, ScheduledPass pass = {});

// Starts the scheduler on a thread of its own for the rest of the program, after settling what a
// pass killed in its commit left in the library folder.
void start_sync_scheduler(platform::AppHandle& app, std::shared_ptr<AppState> state);

}  // namespace tessary
