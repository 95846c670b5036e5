#pragma once
// One restore: the newest backup replaces the library's items.json, collections.json and media/,
// and the library is reloaded with the settings in memory kept.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "common/result.h"
#include "net/http_client.h"

namespace tessary {

class LibraryStore;

inline constexpr std::string_view kRestoreDone = "备份已恢复到本机资料库。";

struct RestoreHooks {
  // Moves a file or folder; tests make one fail.
  std::function<Result<void>(const std::filesystem::path& from, const std::filesystem::path& to)>
      move;
  // Runs once the reloaded library is in place and the store is released.
  std::function<void()> changed;
};

// Restores the newest backup of the destination `backupDestination` names. Holds `sync_lock` for
// the whole restore and the store from the first move until the reload. The old files move into a
// sibling "restore-old-<uuid>" first, under a plan that lets the next start finish or undo a
// restore stopped half way; a failed move puts every old file back and fails with the file
// system's text. Gives "备份已恢复到本机资料库。" or the failure's text.
Result<std::string> run_restore(LibraryStore& store, std::timed_mutex& sync_lock,
                                const std::string& password, const HttpClient& client,
                                const RestoreHooks& hooks);

}  // namespace tessary
