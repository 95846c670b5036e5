/*
 * Chooses the remote records this pass takes in. A remote record enters only when record_is_newer
 * puts it ahead of this device's entry for that id and of any record already picked. A later
 * record that only ties never displaces the first.
 */
#include "sync/remote_merge.h"

namespace tessary {

std::map<std::string, Record> pick_incoming_records(std::span<const Record> remote,
                                                    const DeviceState& own) {
  std::map<std::string, Record> picked;
  for (const Record& record : remote) {
    if (auto entry = own.entries.find(record.id);
        entry != own.entries.end() && !record_is_newer(record, entry->second.record)) {
      continue;
    }
    if (auto earlier = picked.find(record.id);
        earlier != picked.end() && !record_is_newer(record, earlier->second)) {
      continue;
    }
    picked.insert_or_assign(record.id, record);
  }
  return picked;
}

// Replaces `incoming_records` as a whole, so it does not depend on anything the field held before.
StepResult merge_remote_records(SyncPass& pass, AppState&) {
  pass.incoming_records = pick_incoming_records(pass.remote_records, pass.own_state);
  return StepEnd::Continue;
}

}  // namespace tessary
