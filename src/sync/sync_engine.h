#pragma once
// The engine of one sync pass: a fresh `SyncPass` with a staging folder in the library folder,
// and the steps run one after the other until one stops or fails.
#include <span>

#include "common/result.h"
#include "sync/sync_pass.h"
#include "sync/webdav_target.h"

namespace tessary {

struct AppState;

// The steps of a pass, in the order they run.
std::span<const SyncStep> sync_steps();

// Puts right what a pass killed in its commit left behind, then runs the steps with a staging
// folder ".sync-staging-<uuid>", made only once a step has something to stage and removed whatever
// the outcome. Gives the items the pass added, changed or removed (none when a step stopped the
// pass), or the failure text.
Result<ChangedItems> sync_engine(WebDavTarget target, AppState& state);

// The same with the given steps and pause points (tests).
Result<ChangedItems> run_sync_steps(WebDavTarget target, AppState& state,
                                    std::span<const SyncStep> steps,
                                    SyncPausePoint pause_point = {});

}  // namespace tessary
