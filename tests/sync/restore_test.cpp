/*
 * Tests restoring a library from its newest backup. They cover picking the newest local zip by
 * name, and listing and fetching the newest backup from WebDAV. They also cover a scanner that
 * finds the newest name in a listing fed to it piece by piece, and run_restore itself. The Restore
 * fixture holds a library under a data folder, a store loaded from it, a local backup folder and a
 * counter of calls to the changed hook. After each restore, success or failure, tests compare the
 * store, the files on disk and the folders left beside the library.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appearance/fresh_process.h"
#include "backup_fixture.h"
#include "library/library_store.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"
#include "sync/backup_archive.h"
#include "sync/backup_request.h"
#include "sync/backup_run.h"
#include "sync/restore_run.h"
#include "sync/restore_source.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Each case writes empty files into a fresh folder and names the one expected as latest, or none.
// Qualifying names are compared as plain text, so in the second case "x" sorts after "2" and beats
// a 2099 stamp. In the third case a capital .ZIP, a .part suffix and a capital first letter each
// drop a name, leaving the 2024 file.
TEST(LatestLocalBackup, GreatestQualifyingNameWins) {
  struct Case {
    const char* name;
    std::vector<const char*> entries;
    std::optional<std::string> latest;
  };
  const std::vector<Case> cases = {
      {"later stamp",
       {"tessary-desktop-backup-20240101-000000.zip", "tessary-desktop-backup-20240102-000000.zip"},
       "tessary-desktop-backup-20240102-000000.zip"},
      {"a letter after the prefix sorts after digits",
       {"tessary-desktop-backup-20991231-235959.zip", "tessary-desktop-backup-x.zip"},
       "tessary-desktop-backup-x.zip"},
      {"capital extension and part files never count",
       {"tessary-desktop-backup-20240101-000000.zip", "tessary-desktop-backup-20250101-000000.ZIP",
        "tessary-desktop-backup-20250101-000000.zip.part", "Tessary-desktop-backup-2026.zip"},
       "tessary-desktop-backup-20240101-000000.zip"},
      {"nothing qualifies", {"notes.zip", "tessary-desktop-backup"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("restore-latest");
    for (const char* entry : c.entries) write_file_text(dir / entry, "");
    const auto latest = latest_local_backup(dir.path());
    if (c.latest) {
      ASSERT_TRUE(latest);
      EXPECT_EQ(*latest, dir / *c.latest);
    } else {
      EXPECT_FALSE(latest);
    }
  }
  // An empty path and a folder that does not exist both give no backup rather than an error.
  EXPECT_FALSE(latest_local_backup(""));
  EXPECT_FALSE(latest_local_backup("/nonexistent/tessary-backups"));
}

// Each piece picks a listing served by the fixture script. The expected text shows which step
// stopped the download: list-dup lists a name whose GET answers 404, list-none and missing share
// one error text, and moved surfaces the listing's 301.
TEST(LatestWebDavBackup, ListingCases) {
  ScriptServer server(backup_fixture_script("backup_webdav.py"));
  auto client = HttpClient::create();
  ASSERT_TRUE(client) << client.error();
  TempDir dir("restore-list");
  struct Case {
    const char* piece;
    std::string error;
  };
  for (const Case& c :
       {Case{"list-dup", "下载备份失败：HTTP 404"}, Case{"list-none", "WebDAV 上还没有备份"},
        Case{"missing", "WebDAV 上还没有备份"}, Case{"moved", "读取备份列表失败：HTTP 301"}}) {
    SCOPED_TRACE(c.piece);
    const WebDavConfig target{server.url("/") + c.piece, "ann", "pw"};
    auto got = download_latest_webdav_backup(**client, target, dir / "download.zip");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
  }
  // The name listed twice is fetched once, and the non-matching names are never taken.
  const std::string log = server.requests();
  EXPECT_NE(log.find("PROPFIND /list-dup/TessaryDesktopBackup/ Basic YW5uOnB3 0"),
            std::string::npos)
      << log;
  const std::string get = "GET /list-dup/TessaryDesktopBackup/tessary-desktop-backup-20240102";
  const auto first = log.find(get);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(get, first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("/caught"), std::string::npos) << log;
}

// The listing mixes a capital .ZIP, stamps with wrong digit counts, a doubled prefix, odd bytes
// and a stamp cut short at the very end. Only the 20240103 name qualifies, and it beats
// 20240102-030405 and 20231231-235959. The doubled prefix shows that matching must restart at the
// second prefix instead of failing the whole run.
TEST(NewestBackupName, FindsTheGreatestNameWhereverThePiecesSplit) {
  const std::string listing =
      "<href>/b/tessary-desktop-backup-20240102-030405.zip</href>\xff\xfe"
      "<href>tessary-desktop-backup-20991231-235959.ZIP</href>"
      "tessary-desktop-backup-2099123-2359599.zip"
      "tessary-desktop-backup-tessary-desktop-backup-20240103-000000.zip\xe4\xb8"
      "tessary-desktop-backup-20231231-235959.zip<x>tessary-desktop-backup-20991231-23595";
  const std::string newest = "tessary-desktop-backup-20240103-000000.zip";
  // Every pair a ≤ b cuts the listing into three pieces, so a name can straddle one or two piece
  // boundaries, and the answer must not depend on where they fall.
  for (std::size_t a = 0; a <= listing.size(); ++a) {
    for (std::size_t b = a; b <= listing.size(); ++b) {
      NewestBackupName scan;
      scan.add(listing.substr(0, a));
      scan.add(listing.substr(a, b - a));
      scan.add(listing.substr(b));
      ASSERT_EQ(scan.name(), newest) << "pieces end at " << a << " and " << b;
    }
  }
  // One byte per add is the finest possible split and must give the same name.
  NewestBackupName bytes;
  for (char c : listing) bytes.add(std::string_view(&c, 1));
  EXPECT_EQ(bytes.name(), newest);
  // A time with five digits and a name ending in .zi both fail to qualify, so no name is found.
  NewestBackupName none;
  none.add("tessary-desktop-backup-20240103-00000.zip tessary-desktop-backup-20240103-000000.zi");
  EXPECT_EQ(none.name(), std::nullopt);
}

// Runs in a fresh process so that the peak resident size reflects this download alone.
TEST(LatestWebDavBackup, ALongListingIsScannedAsItArrivesNotKept) {
  expect_in_fresh_process([] {
    ScriptServer server(backup_fixture_script("oversized_webdav.py"));
    auto client = HttpClient::create();
    ASSERT_TRUE(client) << client.error();
    TempDir dir("restore-long-list");
    const long before = peak_resident_kib();
    // 40 MiB of listing, the newest name at its very end.
    auto got = download_latest_webdav_backup(
        **client, WebDavConfig{server.url("/long-backups/dav"), "ann", "pw"}, dir / "download.zip");
    // The peak may grow by less than 16 MiB while 40 MiB of listing arrive, which holds only if
    // the scanner does not keep the listing. Where kPeakShowsWhatIsKept is false, only the result
    // is checked.
    if (kPeakShowsWhatIsKept) {
      EXPECT_LT(peak_resident_kib() - before, 16 * 1024);
    }
    ASSERT_TRUE(got) << got.error();
    // The fixture answers the GET with its own request path, so the file's text proves which name
    // was fetched.
    EXPECT_EQ(read_file_text(dir / "download.zip"),
              "/long-backups/dav/TessaryDesktopBackup/tessary-desktop-backup-20240102-030405.zip");
  });
}

// A library in a data folder, its store, and a local backup folder.
class Restore : public ::testing::Test {
 protected:
  // The library is made on disk first and the store is loaded from it. The backup folder and
  // language are then set only through the store's lock, which is scoped so that it is released
  // before any test uses the store.
  void SetUp() override {
    make_fixture_library(library());
    fs::create_directories(backups());
    store_ = std::make_shared<LibraryStore>(load_library(library()));
    {
      auto data = store_->lock();
      data->settings.backupLocalDir = backups().string();
      data->settings.language = "en";
    }
    auto made = HttpClient::create();
    ASSERT_TRUE(made) << made.error();
    client_ = *made;
  }

  fs::path library() const { return dir_ / "data" / "Library"; }
  fs::path backups() const { return dir_ / "backups"; }

  // Installs a hook that counts changed calls unless the test gave its own. Every restore here
  // uses password pw and the fixture's one sync lock.
  Result<std::string> restore(RestoreHooks hooks = {}) {
    if (!hooks.changed) hooks.changed = [this] { ++changed_; };
    return run_restore(*store_, sync_lock_, "pw", *client_, hooks);
  }
  // Folders beside the library other than the library itself.
  std::vector<std::string> siblings() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library().parent_path())) {
      if (entry.path() != library()) names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::vector<std::string> item_texts() {
    std::vector<std::string> texts;
    for (const Item& item : store_->lock()->items) texts.push_back(item.text);
    return texts;
  }

  TempDir dir_{"restore"};
  std::shared_ptr<LibraryStore> store_;
  std::shared_ptr<HttpClient> client_;
  std::timed_mutex sync_lock_;
  int changed_ = 0;
};

// A null folder keeps the fixture's backup folder, which holds no zip. An empty folder, a missing
// folder and a capitalised "Local" all give the local message, while icloud has a message of its
// own.
TEST_F(Restore, NoBackupTexts) {
  struct Case {
    const char* destination;
    const char* folder;
    const char* error;
  };
  for (const Case& c : {Case{"local", "", "备份文件夹中还没有备份"},
                        Case{"local", "/nonexistent/backups", "备份文件夹中还没有备份"},
                        Case{"Local", nullptr, "备份文件夹中还没有备份"},
                        Case{"icloud", nullptr, "iCloud 云盘中还没有备份"}}) {
    SCOPED_TRACE(c.destination);
    {
      auto data = store_->lock();
      data->settings.backupDestination = c.destination;
      data->settings.backupLocalDir = c.folder ? c.folder : backups().string();
    }
    auto reply = restore();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
}

// Each kind makes restore_make_zip.py write a differently broken archive as the only backup. For
// unpacking failures the expected text is only a prefix, because detail follows it.
TEST_F(Restore, RefusedArchivesLeaveTheLibraryUntouched) {
  const auto before = library_files(library());
  struct Case {
    const char* kind;
    std::string error;  // a prefix for the unpacking failures
  };
  for (const Case& c : {Case{"markdown", "这不是 Tessary 桌面版的备份"},
                        Case{"bad-items", "这不是 Tessary 桌面版的备份"},
                        Case{"not-zip", "备份文件已损坏"}, Case{"bad-crc", "解压备份失败："},
                        Case{"climbing", "解压备份失败："}, Case{"symlink", "解压备份失败："}}) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(backups());
    fs::create_directories(backups());
    const fs::path archive = backups() / "tessary-desktop-backup-20240101-000000.zip";
    run_text("python3 '" + backup_fixture_script("restore_make_zip.py").string() + "' " + c.kind +
             " '" + archive.string() + "'");
    auto reply = restore();
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with(c.error)) << reply.error();
    // A refused archive leaves the library files, the folder beside the library and the backup zip
    // itself exactly as they were.
    EXPECT_EQ(library_files(library()), before);
    EXPECT_TRUE(siblings().empty());
    EXPECT_TRUE(fs::exists(archive));
  }
  // No refusal calls the changed hook or alters the store's items.
  EXPECT_EQ(changed_, 0);
  EXPECT_EQ(item_texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(Restore, ArchiveWithoutCollectionsReplacesEverything) {
  run_text("python3 '" + backup_fixture_script("restore_make_zip.py").string() +
           "' no-collections '" +
           (backups() / "tessary-desktop-backup-20240101-000000.zip").string() + "'");
  // The store's settings are copied before settings.json is overwritten on disk. The restore must
  // keep the in-memory settings rather than reload that file or take any from the archive.
  const Settings settings = store_->lock()->settings;
  write_file_text(library() / "settings.json", "{}");  // changed on disk meanwhile
  auto reply = restore();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "备份已恢复到本机资料库。");
  EXPECT_EQ(item_texts(), (std::vector<std::string>{"restored"}));
  const auto files = library_files(library());
  // media is replaced as a whole, so a file only the old library had is gone. Because the archive
  // has no collections.json, the store falls back to default_collections.
  EXPECT_FALSE(files.contains("media/top.txt"));
  EXPECT_EQ(files.at("media/m/keep.txt"), "media bytes");
  EXPECT_EQ(store_->lock()->collections, default_collections());
  EXPECT_EQ(store_->lock()->settings, settings);
  EXPECT_EQ(changed_, 1);
  EXPECT_TRUE(siblings().empty());
}

// Whichever move fails, every old file is back in place byte for byte.
TEST_F(Restore, FailedMovePutsTheOldLibraryBack) {
  make_fixture_library(dir_ / "other", {"restored one"});
  ASSERT_TRUE(
      write_backup_zip(dir_ / "other", backups() / "tessary-desktop-backup-20240101-000000.zip"));
  const auto before = library_files(library());
  // failing picks which call of the move hook fails, from 1 to 6. Other calls rename as a real
  // move would, so the restore can undo the moves already made.
  for (int failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    int calls = 0;
    RestoreHooks hooks;
    hooks.move = [&](const fs::path& from, const fs::path& to) -> Result<void> {
      if (++calls == failing) return fail("Directory not empty");
      std::error_code ec;
      fs::rename(from, to, ec);
      if (ec) return fail(ec.message());
      return {};
    };
    // Every failure reports the hook's error text unchanged, and leaves the library byte for byte
    // as before with no folder beside it.
    auto reply = restore(hooks);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Directory not empty");
    EXPECT_EQ(library_files(library()), before);
    EXPECT_TRUE(siblings().empty());
  }
  EXPECT_EQ(item_texts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(changed_, 0);
}

// A save that comes while the files are being replaced waits for the reload, so it adds to the
// restored items and never writes the old ones back.
TEST_F(Restore, SaveDuringRestoreWaitsForTheReload) {
  make_fixture_library(dir_ / "other", {"restored one"});
  ASSERT_TRUE(
      write_backup_zip(dir_ / "other", backups() / "tessary-desktop-backup-20240101-000000.zip"));
  std::thread saver;
  RestoreHooks hooks;
  // The saver thread starts at the first move, while files are being replaced. The function passed
  // to items_change undoes the push by popping the added item.
  hooks.move = [&](const fs::path& from, const fs::path& to) -> Result<void> {
    if (!saver.joinable()) {
      saver = std::thread([this] {
        (void)store_->change([](LibraryData& data) -> Result<LibraryChange> {
          Item item = new_item("", "test");
          item.text = "added";
          ChangedItems what = ChangedItems::item(item.id);
          data.items.push_back(std::move(item));
          return items_change(std::move(what), [](LibraryData& d) { d.items.pop_back(); });
        });
      });
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return fail(ec.message());
    return {};
  };
  auto reply = restore(hooks);
  // Joining before any check ensures the save has finished and been applied.
  saver.join();
  ASSERT_TRUE(reply) << reply.error();
  // The added item follows the restored one, and items.json has no old "one" entry, so the save
  // landed on the reloaded data instead of writing the old items back.
  EXPECT_EQ(item_texts(), (std::vector<std::string>{"restored one", "added"}));
  const std::string on_disk = read_file_text(library() / "items.json");
  EXPECT_NE(on_disk.find("restored one"), std::string::npos);
  EXPECT_EQ(on_disk.find("\"one\""), std::string::npos);
}

// A real backup to an Apache WebDAV server, then media, items.json and collections.json deleted.
// The restore from WebDAV must bring back every file and keep the settings.
TEST_F(Restore, RoundTripThroughApache) {
  ApacheDavServer server("ann", "pw");
  {
    auto data = store_->lock();
    data->settings.backupDestination = "webdav";
    data->settings.webdavAddress = server.url();
    data->settings.webdavUsername = "ann";
  }
  const Settings settings = store_->lock()->settings;
  const auto before = library_files(library());
  auto backed = run_backup(settings, library(), "pw", *client_);
  ASSERT_TRUE(backed) << backed.error();
  EXPECT_EQ(*backed, "备份完成，共上传 7 个文件。");

  fs::remove_all(library() / "media");
  fs::remove(library() / "items.json");
  fs::remove(library() / "collections.json");
  auto reply = restore();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(library_files(library()), before);
  EXPECT_EQ(item_texts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(store_->lock()->settings, settings);
  EXPECT_EQ(changed_, 1);
  EXPECT_TRUE(siblings().empty());

  // A wrong password fails with its own error text rather than as a missing backup.
  auto wrong = run_restore(*store_, sync_lock_, "not the password", *client_, {});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "WebDAV 用户名或密码不正确");
}

}  // namespace
}  // namespace tessary
