#pragma once
// Third step of a pass: the folders of the remote sync tree, made when missing.
#include "sync/sync_pass.h"

namespace tessary {

// MKCOL of TessarySync, TessarySync/v1, its devices and its objects folder, in this order.
StepResult ensure_remote_folders(SyncPass& pass, AppState& state);

}  // namespace tessary
