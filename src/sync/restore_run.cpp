#include "sync/restore_run.h"

#include <optional>
#include <system_error>

#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "sync/backup_archive.h"
#include "sync/backup_private_dir.h"
#include "sync/restore_archive.h"
#include "sync/restore_recovery.h"
#include "sync/restore_source.h"
#include "sync/webdav_target.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

// Unpacks the backup into the plan's folder; the plan stands before the first file is written, so
// that a restore stopped while unpacking leaves nothing behind at the next start.
Result<void> unpack(const fs::path& library, const fs::path& archive, const RestorePlan& plan) {
  if (auto planned = write_restore_plan(library, plan); !planned) return planned;
  if (auto ok = unpack_backup(archive, library.parent_path() / plan.unpacked); !ok) {
    remove_restore_leftovers(library, plan);
    return ok;
  }
  return {};
}

// Moves the old parts aside and the unpacked ones in, the plan rewritten before the first move and
// once the moves are done. On a failure every old part goes back and the leftovers go; when even
// that fails, the plan stays for the next start.
Result<void> replace_parts(const fs::path& library, RestorePlan& plan, const RestoreHooks& hooks) {
  plan.old_parts = parts_present(library);
  plan.new_parts = parts_present(library.parent_path() / plan.unpacked);
  std::error_code ec;
  fs::create_directory(library.parent_path() / plan.set_aside, ec);
  Result<void> result = ec ? fail(ec.message()) : Result<void>();
  if (result) {
    plan.stage = RestoreStage::Moving;
    result = write_restore_plan(library, plan);
    if (!result) plan.stage = RestoreStage::Unpacking;
  }
  if (result) result = move_restored_parts(library, plan, hooks.move ? hooks.move : move_part);
  if (result) result = mark_restore_replaced(library, plan);
  if (result) return {};
  if (plan.stage != RestoreStage::Unpacking) {
    plan.stage = RestoreStage::Undoing;
    (void)write_restore_plan(library, plan);
    if (!put_old_library_back(library, plan)) return result;
  }
  remove_restore_leftovers(library, plan);
  return result;
}

struct Source {
  std::optional<BackupPrivateDir> temp;  // the WebDAV download's folder
  fs::path archive;
};

Result<Source> find_backup(const Settings& settings, const std::string& password,
                           const HttpClient& client) {
  if (settings.backupDestination == "icloud") return fail("iCloud 云盘中还没有备份");
  if (settings.backupDestination == "webdav") {
    auto temp = BackupPrivateDir::create();
    if (!temp) return fail(std::move(temp.error()));
    Source source{std::move(*temp), {}};
    source.archive = source.temp->path() / backup_file_stamp();
    auto target = resolve_webdav_config(settings, password);
    if (!target) return fail(std::move(target.error()));
    if (auto got = download_latest_webdav_backup(client, *target, source.archive); !got) {
      return fail(std::move(got.error()));
    }
    return source;
  }
  auto found = latest_local_backup(settings.backupLocalDir);
  if (!found) return fail("备份文件夹中还没有备份");
  return Source{std::nullopt, *found};
}

}  // namespace

Result<std::string> run_restore(LibraryStore& store, std::timed_mutex& sync_lock,
                                const std::string& password, const HttpClient& client,
                                const RestoreHooks& hooks) {
  std::unique_lock<std::timed_mutex> no_sync(sync_lock);
  Settings settings;
  fs::path library;
  {
    auto data = store.lock();
    settings = data->settings;
    library = data->library_dir;
  }
  auto source = find_backup(settings, password, client);
  if (!source) return fail(std::move(source.error()));
  const std::string id = new_uuid_v4();
  RestorePlan plan{.unpacked = "restore-" + id, .set_aside = "restore-old-" + id};
  if (auto ok = unpack(library, source->archive, plan); !ok) return fail(std::move(ok.error()));
  {
    const auto files = store.hold_files();
    auto data = store.lock();
    if (auto replaced = replace_parts(library, plan, hooks); !replaced) {
      return fail(std::move(replaced.error()));
    }
    LibraryData reloaded = load_library(library);
    reloaded.settings = std::move(data->settings);
    reloaded.settings_file = std::move(data->settings_file);
    *data = std::move(reloaded);
    store.media_sizes().forget_all();  // every media folder was replaced
  }
  remove_restore_leftovers(library, plan);
  if (hooks.changed) hooks.changed();
  return std::string(kRestoreDone);
}

}  // namespace tessary
