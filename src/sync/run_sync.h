#pragma once
// One complete sync pass as the scheduler and `sync_now` run it: the sync lock, the status and its
// events, the provider and address checks, the engine, and the final status.
#include <functional>
#include <string_view>

#include "common/result.h"
#include "library/changed_items.h"
#include "sync/sync_status.h"
#include "sync/webdav_target.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;

inline constexpr std::string_view kSyncSettingsChanged = "同步设置已更改，请重试";

// The engine a pass runs once its target is checked: the items it added, changed or removed, or
// the failure text.
using SyncEngine = std::function<Result<ChangedItems>(WebDavTarget target, AppState& state)>;

// Waits for any running pass, then runs one of its own with the real engine. Gives the status after
// the pass, or the pass's failure text ("同步设置已更改，请重试" when the sync account or
// `webdavSyncEnabled` changed meanwhile, the status then reset). "sync-status" is sent when the
// pass starts and when it ends; "library-changed" after a change, naming the items the pass took in
// (everything after a failure).
Result<SyncStatus> run_sync(platform::AppHandle& app, AppState& state);

// The same with another engine (tests).
Result<SyncStatus> run_sync_with(platform::AppHandle& app, AppState& state,
                                 const SyncEngine& engine);

}  // namespace tessary
