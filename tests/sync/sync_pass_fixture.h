#pragma once
// A library folder with WebDAV sync on, the application state around it and a pass in progress
// (staging folder made, account key taken), with helpers for items, their media and the records
// other devices publish of them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/sync_pass.h"
#include "sync/sync_state.h"
#include "sync/sync_status.h"

namespace tessary {

// A UUID text numbered n, for ids and revisions.
inline std::string test_uuid(int n) {
  return fmt::format("00000000-0000-4000-8000-{:012d}", n);
}

class PassFixture : public ::testing::Test {
 protected:
  PassFixture() {
    std::filesystem::create_directories(dir / "media");
    pass.library_dir = dir.path();
    pass.staging_dir = dir / ".sync-staging-00000000-0000-4000-8000-000000000000";
    std::filesystem::create_directories(pass.staging_dir);
  }

  // Loads the library folder as start-up does, with sync switched on for `address`.
  void open_library(const std::string& address = "http://127.0.0.1:9/dav/") {
    LibraryData library = load_library(dir.path());
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = address;
    library.settings.webdavUsername = "ann";
    pass.account_key = sync_account_key(library.settings);
    state = std::make_shared<AppState>(dir / "rules.json", nullptr,
                                       std::make_shared<LibraryStore>(std::move(library)), nullptr,
                                       std::make_shared<Guarded<SyncStatus>>("sync_status"));
  }
  LibraryStore::Access library() { return state->library_store->lock(); }

 public:
  static std::string media_path(const std::string& id, const std::string& name) {
    return "media/" + id + "/" + name;
  }
  // An item whose media are the named files (media/<id>/<name>).
  static Item make_item(const std::string& id, const std::string& title,
                        const std::vector<std::string>& files = {}) {
    Item item;
    item.id = id;
    item.status = ItemStatus::Ready;
    item.title = title;
    for (const std::string& name : files)
      item.assets.push_back(Asset{.file = media_path(id, name)});
    return item;
  }
  // A record of the item by another device, its files sized from `media` (name to bytes).
  static Record make_record(const Item& item, std::int64_t modified_at, int revision,
                            const std::map<std::string, std::string>& media = {}) {
    Record record{.id = item.id,
                  .revision = test_uuid(revision),
                  .mediaRevision = test_uuid(revision),
                  .modifiedAt = modified_at,
                  .item = item};
    for (const auto& [name, bytes] : media) record.files[media_path(item.id, name)] = bytes.size();
    return record;
  }
  static Record make_tombstone(const std::string& id, std::int64_t modified_at, int revision) {
    return Record{.id = id,
                  .revision = test_uuid(revision),
                  .mediaRevision = test_uuid(revision + 1),
                  .modifiedAt = modified_at};
  }

 protected:
  void write_media(const std::string& id, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir / "media" / id);
    write_file_text(dir / "media" / id / name, bytes);
  }
  // Media as a download leaves them in the staging folder.
  void stage_incoming(const std::string& id, const std::map<std::string, std::string>& media) {
    const auto folder = pass.staging_dir / "incoming" / id;
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : media) write_file_text(folder / name, bytes);
  }
  // Every file under the media folder, by path relative to the library, with its content.
  std::map<std::string, std::string> media_tree() {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "media")) {
      if (entry.is_regular_file()) {
        tree[std::filesystem::relative(entry.path(), dir.path()).generic_string()] =
            read_file_text(entry.path());
      }
    }
    return tree;
  }

  TempDir dir{"tessary-pass"};
  std::shared_ptr<AppState> state;
  SyncPass pass;
};

}  // namespace tessary
