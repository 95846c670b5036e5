#pragma once
// First step of a pass: asks the server, one HEAD per file, whether the media of this device's
// published records are still there, and marks the records whose media are gone for upload.
#include <cstdint>
#include <optional>
#include <string_view>

#include "sync/sync_pass.h"

namespace tessary {

// A Content-Length value as a number: visible ASCII and tabs only, an unsigned 64-bit decimal
// with at most one leading "+"; none otherwise.
std::optional<std::uint64_t> content_length_value(std::string_view text);

// HEAD of each file of every clean published record: 404, or a length other than the recorded
// size, marks the record's mediaRevision missing; 405 ends the questions about that record (its
// media count as present). Missing media make their entries dirty in sync-state.json; a changed
// account key meanwhile stops the pass.
StepResult verify_remote_media(SyncPass& pass, AppState& state);

}  // namespace tessary
