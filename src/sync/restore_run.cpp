#include "sync/restore_run.h"

#include <optional>
#include <system_error>
#include <vector>

#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "sync/backup_archive.h"
#include "sync/backup_private_dir.h"
#include "sync/restore_archive.h"
#include "sync/restore_source.h"
#include "sync/webdav_target.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLibraryParts[] = {"media", "items.json", "collections.json"};

Result<void> rename_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return fail(ec.message());
  return {};
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Moves the old parts into `old` and the unpacked ones into the library; on a failure every part
// moved in goes and every old part comes back.
Result<void> replace_parts(const fs::path& library, const fs::path& unpacked, const fs::path& old,
                           const RestoreHooks& hooks) {
  const auto move = hooks.move ? hooks.move : rename_path;
  std::vector<const char*> moved_out;
  std::vector<const char*> moved_in;
  Result<void> result;
  for (const char* part : kLibraryParts) {
    if (!present(library / part)) continue;
    result = move(library / part, old / part);
    if (!result) break;
    moved_out.push_back(part);
  }
  if (result) {
    for (const char* part : kLibraryParts) {
      if (!present(unpacked / part)) continue;
      result = move(unpacked / part, library / part);
      if (!result) break;
      moved_in.push_back(part);
    }
  }
  if (result) return {};
  for (const char* part : moved_in) remove_quietly(library / part);
  for (const char* part : moved_out) (void)rename_path(old / part, library / part);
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
  const fs::path unpacked = library.parent_path() / ("restore-" + new_uuid_v4());
  if (auto ok = unpack_backup(source->archive, unpacked); !ok) return fail(std::move(ok.error()));
  const fs::path old = library.parent_path() / ("restore-old-" + new_uuid_v4());
  {
    auto data = store.lock();
    std::error_code ec;
    fs::create_directory(old, ec);
    Result<void> replaced = ec ? fail(ec.message()) : replace_parts(library, unpacked, old, hooks);
    if (!replaced) {
      remove_quietly(unpacked);
      fs::remove(old, ec);  // only when every old part came back
      return fail(std::move(replaced.error()));
    }
    LibraryData reloaded = load_library(library);
    reloaded.settings = std::move(data->settings);
    reloaded.settings_file = std::move(data->settings_file);
    *data = std::move(reloaded);
    store.media_sizes().forget_all();  // every media folder was replaced
  }
  remove_quietly(old);
  remove_quietly(unpacked);
  if (hooks.changed) hooks.changed();
  return std::string(kRestoreDone);
}

}  // namespace tessary
