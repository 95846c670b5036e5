#pragma once
// Sixth step of a pass: this device's manifest, every record of its journal state, goes up.
#include <string>

#include "sync/journal.h"
#include "sync/sync_pass.h"

namespace tessary {

// {"version":1,"records":[…]}: the record of every entry in item-id order, tombstones included.
std::string manifest_body(const DeviceState& own_state);

// PUT of the manifest to devices/<device id>.json as application/json.
StepResult publish_manifest(SyncPass& pass, AppState& state);

}  // namespace tessary
