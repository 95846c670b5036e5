/*
 * Checks record_library_changes, which compares the library with the sync journal in
 * sync-state.json and writes per-account records, revisions, fingerprints and tombstones. The
 * Tracking fixture holds a library with sync on and a clock the tests move between calls. Its
 * media files have exactly set write times, so fingerprints repeat. Each test calls update() and
 * reads the journal back to see which records changed and which stayed. Failures must leave the
 * file byte for byte as it was.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/journal.h"
#include "sync/sync_id.h"
#include "sync/sync_state.h"

namespace tessary {
namespace {

constexpr std::string_view kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kOtherId = "65a1b2c3d4e5f6a7b8c9d0e1";
const std::string kAccount = "https://dav.example/remote\nann";

// A library folder with sync on, a settable clock and media files with chosen write times.
class Tracking : public ::testing::Test {
 protected:
  Tracking() {
    library.library_dir = dir.path();
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = " https://dav.example/remote/ ";
    library.settings.webdavUsername = "ann";
  }

  // The lambda reads clock through this, so setting clock between calls changes the time the next
  // update stamps.
  Result<void> update() {
    return record_library_changes(library, [this] { return clock; });
  }
  // EXPECT rather than ASSERT lets a failed load still return, giving an empty Journal.
  Journal journal() {
    auto j = load_journal(dir.path());
    EXPECT_TRUE(j) << j.error();
    return j ? *j : Journal{};
  }
  // at() throws when the account or id is absent, which gtest reports as a test failure.
  const Entry& entry(const Journal& j, std::string_view id) {
    return j.accounts.at(kAccount).entries.at(std::string(id));
  }
  std::string media(std::string_view id, std::string_view name) {
    return "media/" + std::string(id) + "/" + std::string(name);
  }
  void write_media(const std::string& path, std::string_view bytes, long seconds) {
    std::filesystem::create_directories((dir / path).parent_path());
    write_file_text(dir / path, bytes);
    // The first timespec is the access time and the second the write time; both are fixed so the
    // fingerprint is repeatable.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / path).c_str(), times, 0), 0);
  }
  Item& add_item(std::string_view id, std::vector<Asset> assets = {}) {
    Item& item = library.items.emplace_back();
    item.id = std::string(id);
    item.status = ItemStatus::Ready;
    item.title = "t";
    item.assets = std::move(assets);
    return item;
  }

  TempDir dir;
  LibraryData library;
  std::int64_t clock = 1'000;
};

// Nothing is written while sync is off or while the address is only whitespace; the icloud
// provider needs no address and records under "icloud-drive-v1".
TEST_F(Tracking, DoesNothingUnlessSyncIsOnWithATarget) {
  add_item(kId);
  const auto journal_path = dir / "sync-state.json";
  library.settings.webdavSyncEnabled = false;
  EXPECT_TRUE(update());
  EXPECT_FALSE(std::filesystem::exists(journal_path));
  library.settings.webdavSyncEnabled = true;
  library.settings.webdavAddress = " \t";
  EXPECT_TRUE(update());
  EXPECT_FALSE(std::filesystem::exists(journal_path));
  library.settings.syncProvider = "icloud";
  library.settings.webdavAddress = "";
  EXPECT_TRUE(update());
  EXPECT_TRUE(journal().accounts.at("icloud-drive-v1").entries.contains(std::string(kId)));
}

// A new ready item gets equal revision and media revision, modifiedAt from the clock (1000), a
// files map of path to byte size (3 for "abc") and media_dirty set; the pending item is skipped.
TEST_F(Tracking, RecordsNewItemsAndOnlyRealChanges) {
  const std::string photo = media(kId, "01.jpg");
  write_media(photo, "abc", 1'700'000'000);
  add_item(kId, {{AssetKind::Image, photo, {}}});
  Item& pending = add_item(kOtherId);
  pending.status = ItemStatus::Pending;
  ASSERT_TRUE(update());
  Journal first = journal();
  ASSERT_EQ(first.accounts.size(), 1u);
  const DeviceState& state = first.accounts.at(kAccount);
  EXPECT_TRUE(validate_sync_id(state.device));
  ASSERT_EQ(state.entries.size(), 1u) << "a pending item is not recorded";
  const Entry& made = entry(first, kId);
  EXPECT_EQ(made.record.revision, made.record.mediaRevision);
  EXPECT_EQ(made.record.modifiedAt, 1'000);
  EXPECT_EQ(made.record.files, (std::map<std::string, std::uint64_t>{{photo, 3}}));
  EXPECT_TRUE(made.media_dirty);
  EXPECT_EQ(
      made.media_fingerprint,
      "|" + photo + ":3:" + std::to_string((1'700'000'000LL + 11'644'473'600LL) * 10'000'000LL));

  // Nothing changed: no write at all.
  std::filesystem::remove(dir / "sync-state.json");
  ASSERT_TRUE(std::filesystem::exists(dir / "sync-state.json") == false);
  // Restores a known journal file whose write time is then compared; an update that finds nothing
  // changed must not rewrite it.
  write_file_text(dir / "sync-state.json", journal_text(first));
  const auto before = std::filesystem::last_write_time(dir / "sync-state.json");
  ASSERT_TRUE(update());
  EXPECT_EQ(std::filesystem::last_write_time(dir / "sync-state.json"), before);

  // Title only, with the clock behind: new revision, media kept, time old + 1.
  library.items[0].title = "new";
  // The clock now reads 10, below the stored 1000, so modifiedAt becomes 1000 + 1 = 1001 instead
  // of going back.
  clock = 10;
  ASSERT_TRUE(update());
  Journal second = journal();
  const Entry& retitled = entry(second, kId);
  EXPECT_NE(retitled.record.revision, made.record.revision);
  EXPECT_EQ(retitled.record.mediaRevision, made.record.mediaRevision);
  // Still set from the first update, since nothing has cleared it yet.
  EXPECT_TRUE(retitled.media_dirty);
  EXPECT_EQ(retitled.record.modifiedAt, 1'001);
  EXPECT_EQ(retitled.record.item->title, "new");

  // The same bytes count rewritten at another time: new media revision.
  second.accounts.at(kAccount).entries.at(std::string(kId)).media_dirty = false;
  ASSERT_TRUE(save_journal(dir / "sync-state.json", second));
  // Same size 3 as before but written one second later, so only the time part of the fingerprint
  // differs.
  write_media(photo, "xyz", 1'700'000'001);
  clock = 5'000;
  ASSERT_TRUE(update());
  const Journal third = journal();
  const Entry& rewritten = entry(third, kId);
  EXPECT_EQ(rewritten.record.mediaRevision, rewritten.record.revision);
  EXPECT_NE(rewritten.record.mediaRevision, made.record.mediaRevision);
  EXPECT_TRUE(rewritten.media_dirty);
  // With the clock ahead of the stored time, the clock value itself is used.
  EXPECT_EQ(rewritten.record.modifiedAt, 5'000);
}

// A removed item becomes a tombstone with no item, no files, a fresh revision and a distinct media
// revision, no fingerprints, and not dirty, stamped 2000. A later update at 3000 must leave the
// journal equal, so the tombstone is not renewed. Adding the id back makes a live record with new
// media.
TEST_F(Tracking, DeletedItemsBecomeTombstonesOnce) {
  add_item(kId);
  add_item(kOtherId);
  ASSERT_TRUE(update());
  library.items.erase(library.items.begin());
  clock = 2'000;
  ASSERT_TRUE(update());
  const Journal after = journal();
  const Entry& gone = entry(after, kId);
  EXPECT_FALSE(gone.record.item);
  EXPECT_TRUE(gone.record.files.empty());
  EXPECT_TRUE(validate_sync_id(gone.record.revision));
  EXPECT_TRUE(validate_sync_id(gone.record.mediaRevision));
  EXPECT_NE(gone.record.revision, gone.record.mediaRevision);
  EXPECT_FALSE(gone.fingerprint);
  EXPECT_FALSE(gone.media_fingerprint);
  EXPECT_FALSE(gone.media_dirty);
  EXPECT_EQ(gone.record.modifiedAt, 2'000);
  EXPECT_TRUE(entry(after, kOtherId).record.item);

  clock = 3'000;
  ASSERT_TRUE(update());
  EXPECT_EQ(journal(), after);

  // Returning under the same id: a live record with new media.
  add_item(kId);
  ASSERT_TRUE(update());
  const Journal returned = journal();
  const Entry& back = entry(returned, kId);
  ASSERT_TRUE(back.record.item);
  EXPECT_EQ(back.record.mediaRevision, back.record.revision);
  EXPECT_TRUE(back.media_dirty);
}

// When the items file could not be read, entries missing from the list stay live records instead
// of becoming tombstones, while items that are present are still recorded.
TEST_F(Tracking, AnUnreadableLibraryNeverDeletes) {
  add_item(kId);
  ASSERT_TRUE(update());
  library.items.clear();
  library.items_file.unreadable = true;
  add_item(kOtherId);
  ASSERT_TRUE(update());
  const Journal after = journal();
  EXPECT_TRUE(entry(after, kId).record.item) << "not turned into a tombstone";
  EXPECT_TRUE(entry(after, kOtherId).record.item) << "new items are still recorded";
}

// Three failures each return an error and leave sync-state.json byte-identical: a media file
// removed from disk, an id that is not a sync id, and an asset path under another item's folder.
TEST_F(Tracking, FailuresLeaveTheJournalAsItWas) {
  const std::string photo = media(kId, "01.jpg");
  write_media(photo, "abc", 1'700'000'000);
  add_item(kId, {{AssetKind::Image, photo, {}}});
  ASSERT_TRUE(update());
  const std::string before = read_file_text(dir / "sync-state.json");

  library.items[0].title = "changed";
  std::filesystem::remove(dir / photo);
  auto missing = update();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("无法读取同步媒体 " + photo + "：")) << missing.error();
  EXPECT_EQ(read_file_text(dir / "sync-state.json"), before);

  // Without assets the missing file no longer matters, so the next error comes from the id alone.
  library.items[0].assets.clear();
  add_item("not-a-sync-id");
  auto bad_id = update();
  ASSERT_FALSE(bad_id);
  EXPECT_EQ(bad_id.error(), "同步标识无效");
  EXPECT_EQ(read_file_text(dir / "sync-state.json"), before);
  // The bad item goes again, so the last case fails only on its path.
  library.items.pop_back();

  // The path lies under a folder other than this item's own id.
  library.items[0].assets = {{AssetKind::Image, "media/elsewhere/01.jpg", {}}};
  EXPECT_EQ(update().error(), "同步文件路径无效");
  EXPECT_EQ(read_file_text(dir / "sync-state.json"), before);
}

// 700 items are added, and those where n % 100 == 7 are pending (7, 107, ... 607, seven in all),
// leaving 693 records. Retitling index 350 and erasing index 600 then change exactly two records,
// each stamped with the new clock 2000.
TEST_F(Tracking, ALargeLibraryIsScannedOnSeveralThreadsWithTheSameOutcome) {
  for (int n = 0; n < 700; ++n) {
    char id[25];
    // The id is n as 24 lowercase hex digits, zero-padded; n = 600 gives the id ending in 258 that
    // is checked at the end.
    std::snprintf(id, sizeof id, "%024x", n);
    Item& item = add_item(id);
    if (n % 100 == 7) item.status = ItemStatus::Pending;
  }
  ASSERT_TRUE(update());
  const Journal first = journal();
  EXPECT_EQ(first.accounts.at(kAccount).entries.size(), 693u);
  library.items[350].title = "changed";
  library.items.erase(library.items.begin() + 600);
  clock = 2'000;
  ASSERT_TRUE(update());
  const Journal second = journal();
  int changed = 0;
  for (const auto& [id, entry] : second.accounts.at(kAccount).entries) {
    if (entry.record.revision != first.accounts.at(kAccount).entries.at(id).record.revision) {
      ++changed;
      EXPECT_EQ(entry.record.modifiedAt, 2'000);
    }
  }
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(entry(second, library.items[350].id).record.item->title, "changed");
  EXPECT_FALSE(entry(second, "000000000000000000000258").record.item);
}

// The file on disk now holds a stale fingerprint written after the last update. The update must
// work from that content, and a modifiedAt of 9000 shows it saw the mismatch and made a new
// record.
TEST_F(Tracking, TheJournalFileIsReadAgainWhenSomeoneElseReplacedIt) {
  add_item(kId);
  ASSERT_TRUE(update());
  Journal edited = journal();
  edited.accounts.at(kAccount).entries.at(std::string(kId)).fingerprint = "stale";
  ASSERT_TRUE(save_journal(dir / "sync-state.json", edited));
  clock = 9'000;
  ASSERT_TRUE(update());
  EXPECT_EQ(entry(journal(), kId).record.modifiedAt, 9'000);
}

}  // namespace
}  // namespace tessary
