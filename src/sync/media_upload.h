#pragma once
// Fifth step of a pass: the staged media of every dirty entry go up, streamed from their copies.
#include <string_view>

#include "sync/sync_pass.h"

namespace tessary {

// The remote file name of a media path media/<item id>/<file name>: its last piece.
std::string_view remote_file_name(std::string_view media_path);

// Per dirty entry with files: MKCOL objects/<mediaRevision>, then a PUT per file with its
// Content-Length, the body read from the staged copy. The journal is left as it is: the commit
// clears the marks of what went up.
StepResult upload_dirty_media(SyncPass& pass, AppState& state);

}  // namespace tessary
