#pragma once
// Takes the incoming records of a pass into the library: swaps each item's media folder for the
// downloaded one, replaces or removes the item, stores the record in this device's journal
// entries, then writes items.json and sync-state.json.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_data.h"
#include "sync/media_swap.h"
#include "sync/sync_pass.h"
#include "sync/sync_state.h"

namespace tessary {

struct IncomingApply {
  std::map<std::string, Record>& incoming_records;  // by item id; consumed
  DeviceState& device_state;                        // this account's state as the commit took it
  Journal& journal;                                 // the journal without this account
  const std::string& account_key;
  LibraryData& library;                              // held under `library_store` by the caller
  const std::map<std::string, Entry>& pass_entries;  // the entries as the pass began
  const std::filesystem::path& staging_dir;
  std::vector<PartSwap>& media_swap_log;  // one swap per applied record, oldest first
  ChangedItems& changed;                  // names the item of each record applied
  // The device state differs from what sync-state.json holds (marks cleared, a new account): the
  // journal is saved even when no record is applied.
  bool state_changed = true;
  const SyncPausePoint* pause_point = nullptr;  // the pass's, for tests to stop it at
};

// Applies the records in id order, skipping those for a pending item, those not newer than the
// entry and those whose entry changed during the pass. Stops at the first failure, leaving what
// it did in place for the caller to undo (the journal is then not saved). items.json is written
// only when a record was applied, sync-state.json only when the device state changed: a commit
// with nothing to take in writes no file.
Result<void> apply_incoming_records(IncomingApply in);

}  // namespace tessary
