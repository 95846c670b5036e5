#pragma once
// Which records of other devices this pass takes in: per item, the newest remote record that is
// newer than this device's own.
#include <map>
#include <span>
#include <string>

#include "sync/sync_pass.h"

namespace tessary {

// Per item id the newest of `remote` that beats the entry of `own` (when it has one); of records
// that compare equal the first stays.
std::map<std::string, Record> pick_incoming_records(std::span<const Record> remote,
                                                    const DeviceState& own);

// Fills `incoming_records` from `remote_records` and `own_state`; always continues.
StepResult merge_remote_records(SyncPass& pass, AppState& state);

}  // namespace tessary
