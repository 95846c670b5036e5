#pragma once
// The last step of a pass: under the library lock, the journal brought up to date, the dirty marks
// of uploaded media cleared, the incoming records applied (and undone on failure), and the records
// whose media could not be downloaded reported.
#include <map>
#include <string>

#include "sync/sync_pass.h"

namespace tessary {

// "其余内容已同步，{count} 条记录的媒体下载失败，将自动重试：{first failure}", the first failure
// being that of the smallest item id.
std::string failed_downloads_text(const std::map<std::string, std::string>& failed_downloads);

// Stops when the sync settings changed during the pass; fails with the journal's text, the apply's
// (or its undo's) text, or the failed-downloads text once everything else is saved; otherwise ends
// with `changed` naming the items it took in.
StepResult finish_sync_pass(SyncPass& pass, AppState& state);

}  // namespace tessary
