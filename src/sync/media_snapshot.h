#pragma once
// Second step of a pass, under the library lock: the journal brought up to date with the library,
// this device's state taken for the pass, and copies of the media still to be uploaded put into
// the staging folder, so that edits during the upload do not reach the server half made.
#include "sync/sync_pass.h"

namespace tessary {

inline constexpr std::string_view kSyncSwitchedOff = "请先开启 WebDAV 自动同步";

// Fails with "请先开启 WebDAV 自动同步" when sync is off; stops when the account differs from the
// target's. Copies land at <staging>/<mediaRevision>/<media path>.
StepResult snapshot_dirty_media(SyncPass& pass, AppState& state);

}  // namespace tessary
