/*
 * Tests finish_sync_pass, which applies a pass's incoming records to the library in memory,
 * items.json, the media folder and the journal. Each test opens a library and calls begin_pass()
 * to write items.json and bring the journal up to date, as a pass would find them. It then adds
 * incoming records whose media are already staged, and commits. The cases cover failed downloads
 * for some records, last-edit-wins, a fault that must leave every file as before, commits with
 * nothing to apply, a changed account and an unreadable items.json.
 */
#include <gtest/gtest.h>

#include "sync/journal.h"
#include "sync/pass_commit.h"
#include "sync/synced_items.h"
#include "sync_pass_fixture.h"

namespace tessary {
namespace {

constexpr std::int64_t kLater = 9'000'000'000'000;  // after any journal record made now
// Earlier than the local records, so an incoming record with this time loses to them.
constexpr std::int64_t kEarlier = 1'000;

std::vector<std::string> ids_of(const std::vector<Item>& items) {
  std::vector<std::string> ids;
  for (const Item& item : items) ids.push_back(item.id);
  return ids;
}

class Commit : public PassFixture {
 protected:
  Commit() { open_library(); }

  // Local media uses 01.jpg under the item's folder, the same name incoming records use. A
  // replaced item's file is therefore checked at the same path.
  void add_local(const std::string& id, const std::string& title, const std::string& media) {
    write_media(id, "01.jpg", media);
    library()->items.push_back(make_item(id, title, {"01.jpg"}));
  }
  // items.json written and the journal brought up to date, as the pass found them when it began.
  void begin_pass() {
    auto lib = library();
    ASSERT_TRUE(write_synced_items(*lib));
    ASSERT_TRUE(update_journal_from_library(*lib));
    auto journal = load_journal(dir.path());
    ASSERT_TRUE(journal) << journal.error();
    // An empty library leaves no state in the journal yet.
    auto own = journal->accounts.find(pass.account_key);
    pass.own_state = own != journal->accounts.end() ? own->second : new_device_state();
  }
  // A record of another device bringing `media` as 01.jpg, its media already downloaded.
  void incoming(const std::string& id, const std::string& title, const std::string& media,
                std::int64_t modified_at, int revision) {
    // The same bytes are listed in the record and staged, as a completed download leaves them.
    pass.incoming_records[id] =
        make_record(make_item(id, title, {"01.jpg"}), modified_at, revision, {{"01.jpg", media}});
    stage_incoming(id, {{"01.jpg", media}});
  }
  Journal journal() {
    auto journal = load_journal(dir.path());
    EXPECT_TRUE(journal) << journal.error();
    // Returns an empty journal on failure, so the test goes on after reporting it.
    return journal ? *journal : Journal{};
  }
  std::vector<Item> items_on_disk() { return load_library(dir.path()).items; }
};

TEST_F(Commit, TwoOfFiveFailedDownloadsWaitAndTheRestIsSaved) {
  begin_pass();
  for (int n = 1; n <= 5; ++n)
    incoming(test_uuid(n), "remote", "media " + std::to_string(n), kLater, 100 + n);
  // Records 2 and 4 failed to download, and the other three must still be applied.
  pass.failed_downloads = {{test_uuid(4), "WebDAV 同步失败：HTTP 404"},
                           {test_uuid(2), "同步媒体文件不完整"}};
  const auto records = pass.incoming_records;

  auto ended = finish_sync_pass(pass, *state);
  ASSERT_FALSE(ended);
  // The message counts the two failed records and ends with the detail given for test_uuid(2).
  EXPECT_EQ(ended.error(),
            "其余内容已同步，2 条记录的媒体下载失败，将自动重试：同步媒体文件不完整");
  // Applied items keep the order of the incoming ids, and only their media reach the library.
  const std::vector<std::string> applied{test_uuid(1), test_uuid(3), test_uuid(5)};
  EXPECT_EQ(ids_of(library()->items), applied);
  EXPECT_EQ(ids_of(items_on_disk()), applied);
  EXPECT_EQ(media_tree(),
            (std::map<std::string, std::string>{{media_path(test_uuid(1), "01.jpg"), "media 1"},
                                                {media_path(test_uuid(3), "01.jpg"), "media 3"},
                                                {media_path(test_uuid(5), "01.jpg"), "media 5"}}));
  const auto entries = journal().accounts.at(pass.account_key).entries;
  EXPECT_EQ(entries.size(), 3u);
  for (const std::string& id : applied) {
    // The journal stores each applied record as it came in, with no mark and with a fingerprint.
    // The two failed records get no entry.
    EXPECT_EQ(entries.at(id).record, records.at(id));
    EXPECT_FALSE(entries.at(id).media_dirty);
    EXPECT_TRUE(entries.at(id).fingerprint);
  }
  EXPECT_EQ(pass.changed.ids, applied);
  EXPECT_TRUE(pass.changed.removed.empty());
}

TEST_F(Commit, LastEditWinsAndReplacedItemsMoveToTheEnd) {
  add_local(test_uuid(1), "edited here first", "old one");
  add_local(test_uuid(2), "edited here last", "old two");
  add_local(test_uuid(3), "untouched", "three");
  begin_pass();
  // Record 1 is newer than the local edit and replaces it; record 2 is older and is dropped.
  incoming(test_uuid(1), "edited there later", "new one", kLater, 201);
  incoming(test_uuid(2), "edited there earlier", "new two", kEarlier, 202);

  auto ended = finish_sync_pass(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  const auto items = library()->items;
  // The replaced item moves to the end, giving the order 2, 3, 1, while the kept and untouched
  // items stay in place.
  ASSERT_EQ(ids_of(items), (std::vector<std::string>{test_uuid(2), test_uuid(3), test_uuid(1)}));
  EXPECT_EQ(items[0].title, "edited here last");
  EXPECT_EQ(items[2].title, "edited there later");
  EXPECT_EQ(read_file_text(dir / media_path(test_uuid(1), "01.jpg")), "new one");
  EXPECT_EQ(read_file_text(dir / media_path(test_uuid(2), "01.jpg")), "old two");
  EXPECT_EQ(items_on_disk(), items);
}

TEST_F(Commit, AFailedApplyLeavesEverythingAsBefore) {
  enum class Fault { ThirdRecordUnreadable, JournalNotSaved, JournalUnreadable };
  for (Fault fault :
       {Fault::ThirdRecordUnreadable, Fault::JournalNotSaved, Fault::JournalUnreadable}) {
    // Each round resets the media, the journal, the temporary journal and staging, so every fault
    // starts from the same two local items.
    SCOPED_TRACE(static_cast<int>(fault));
    std::filesystem::remove_all(dir / "media");
    std::filesystem::remove_all(dir / "sync-state.json");
    std::filesystem::remove_all(dir / "sync-state.json.tmp");
    std::filesystem::remove_all(pass.staging_dir);
    std::filesystem::create_directories(pass.staging_dir);
    library()->items.clear();
    pass.incoming_records.clear();
    pass.changed = {};
    add_local(test_uuid(1), "one", "old one");
    add_local(test_uuid(2), "two", "old two");
    begin_pass();
    incoming(test_uuid(1), "remote one", "new one", kLater, 301);
    incoming(test_uuid(2), "remote two", "new two", kLater, 302);
    incoming(test_uuid(3), "remote three", "new three", kLater, 303);
    // The third record's staged file is removed, so the apply fails on a record that comes after
    // two good ones.
    if (fault == Fault::ThirdRecordUnreadable) {
      std::filesystem::remove(pass.staging_dir / "incoming" / test_uuid(3) / "01.jpg");
    } else if (fault == Fault::JournalNotSaved) {
      // A non-empty folder at sync-state.json.tmp takes that path, which is how this fault keeps
      // the journal from being saved.
      std::filesystem::create_directories(dir / "sync-state.json.tmp" / "x");
    }
    const auto items_before = library()->items;
    const auto media_before = media_tree();
    // Read before the JournalUnreadable fault replaces the journal with a folder, which is why
    // that fault skips the byte comparison below.
    const std::string journal_before = read_file_text(dir / "sync-state.json");
    if (fault == Fault::JournalUnreadable) {
      std::filesystem::remove(dir / "sync-state.json");
      std::filesystem::create_directories(dir / "sync-state.json" / "x");
    }

    auto ended = finish_sync_pass(pass, *state);
    // ASSERT_FALSE inside the loop ends the whole test and skips the remaining faults.
    ASSERT_FALSE(ended);
    if (fault == Fault::ThirdRecordUnreadable) {
      EXPECT_TRUE(ended.error().starts_with("无法读取同步媒体 media/" + test_uuid(3) + "/01.jpg："))
          << ended.error();
    }
    // After any fault, the library in memory, items.json, the media and the changed list all match
    // their state before the commit.
    EXPECT_EQ(library()->items, items_before);
    EXPECT_EQ(items_on_disk(), items_before);
    EXPECT_EQ(media_tree(), media_before);
    if (fault != Fault::JournalUnreadable) {
      EXPECT_EQ(read_file_text(dir / "sync-state.json"), journal_before);
    }
    EXPECT_TRUE(pass.changed.empty());
  }
}

TEST_F(Commit, WithoutIncomingRecordsTheJournalCatchesUpAndItemsJsonStays) {
  add_local(test_uuid(1), "uploaded", "one");
  add_local(test_uuid(2), "changed while uploading", "two");
  begin_pass();
  ASSERT_TRUE(pass.own_state.entries.at(test_uuid(1)).media_dirty);
  // Item 2's media changes after begin_pass(), so its mark must survive the commit, while item 1's
  // mark, for unchanged media, is cleared.
  write_media(test_uuid(2), "01.jpg", "two, rewritten");
  const auto items_file = std::filesystem::last_write_time(dir / "items.json");

  auto ended = finish_sync_pass(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_TRUE(pass.changed.empty());
  const auto entries = journal().accounts.at(pass.account_key).entries;
  EXPECT_FALSE(entries.at(test_uuid(1)).media_dirty);
  EXPECT_TRUE(entries.at(test_uuid(2)).media_dirty);
  // With nothing incoming, items.json is not rewritten, so its modification time stays the same.
  EXPECT_EQ(std::filesystem::last_write_time(dir / "items.json"), items_file);
  EXPECT_EQ(items_on_disk(), library()->items);
}

TEST_F(Commit, AnIdleCommitWritesNeitherFile) {
  add_local(test_uuid(1), "uploaded", "one");
  begin_pass();
  ASSERT_TRUE(finish_sync_pass(pass, *state));  // the upload's mark goes
  begin_pass();
  // A record not newer than the entry is skipped: nothing comes in either.
  incoming(test_uuid(1), "older", "older", 1, 402);
  const std::string items_before = read_file_text(dir / "items.json");
  const auto items_time = std::filesystem::last_write_time(dir / "items.json");
  const auto journal_time = std::filesystem::last_write_time(dir / "sync-state.json");

  auto ended = finish_sync_pass(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_TRUE(pass.changed.empty());
  // Neither file's modification time moves, and items.json keeps its bytes.
  EXPECT_EQ(std::filesystem::last_write_time(dir / "items.json"), items_time);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "sync-state.json"), journal_time);
  EXPECT_EQ(read_file_text(dir / "items.json"), items_before);
}

TEST_F(Commit, ChangedSyncSettingsStopWithoutWriting) {
  add_local(test_uuid(1), "one", "one");
  begin_pass();
  incoming(test_uuid(1), "remote", "remote", kLater, 401);
  // The user name changes after begin_pass(), so the commit stops instead of applying the newer
  // record.
  library()->settings.webdavUsername = "bob";
  const std::string items_before = read_file_text(dir / "items.json");
  auto ended = finish_sync_pass(pass, *state);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, StepEnd::Stop);
  EXPECT_EQ(read_file_text(dir / "items.json"), items_before);
  // The local media keeps its old bytes, just as items.json does.
  EXPECT_EQ(read_file_text(dir / media_path(test_uuid(1), "01.jpg")), "one");
}

TEST_F(Commit, AnUnreadableItemsFileIsKeptAside) {
  // The items file holds text that is not valid items, is flagged unreadable, and the pass starts
  // with no journal state.
  write_file_text(dir / "items.json", "{ not items");
  library()->items_file = FileLoad{.unreadable = true};
  pass.own_state = new_device_state();
  incoming(test_uuid(1), "remote", "remote", kLater, 501);
  auto ended = finish_sync_pass(pass, *state);
  ASSERT_TRUE(ended) << ended.error();
  // The old file is kept at the path in kept_as with its text unchanged, and a new items.json
  // holds the applied record.
  const auto kept = library()->items_file.kept_as;
  ASSERT_TRUE(kept);
  EXPECT_EQ(read_file_text(*kept), "{ not items");
  EXPECT_EQ(ids_of(items_on_disk()), std::vector<std::string>{test_uuid(1)});
}

}  // namespace
}  // namespace tessary
