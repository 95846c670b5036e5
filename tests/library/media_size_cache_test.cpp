/*
 * Checks that the media figures in a library_info reply, which the library store keeps between
 * calls, equal both measure_media_figures and a slow path-by-path read of the same library. The
 * KeptMediaFigures fixture builds a real library folder, loads it into an app state and compares
 * all three on each reply. A table of actions runs each program-side media change from the same
 * sample. Further tests cover a file rewritten unseen, odd asset paths, a missing media folder and
 * a sync commit that replaces media outside the store.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <unordered_set>

#include "app/app_state.h"
#include "app/runtime.h"
#include "archiving/archive_task.h"
#include "archiving/rules.h"
#include "common/raw_json.h"
#include "library/item_json.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/media_figures.h"
#include "library/new_item.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/command_harness.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/journal.h"
#include "sync/pass_commit.h"
#include "sync/sync_pass_fixture.h"
#include "sync/synced_items.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

Asset image(std::string file) {
  return Asset{AssetKind::Image, std::move(file), std::nullopt};
}
Asset live(std::string still, std::string video) {
  return Asset{AssetKind::Live, std::move(still), std::move(video)};
}

// Builds a Ready item with the given id and assets from new_item, so the figures see a finished
// item without running an archive.
Item ready_item(std::string id, std::vector<Asset> assets) {
  Item item = new_item("https://x.com/a/status/" + id, "X");
  item.id = std::move(id);
  item.status = ItemStatus::Ready;
  item.assets = std::move(assets);
  return item;
}

// Adds the size of the asset file (relative to the library folder) unless its path was counted
// before; a missing file or a folder adds nothing.
void add_file_bytes_once(const fs::path& library_dir, const std::string& file,
                         std::uint64_t& counter, std::unordered_set<std::string>& counted) {
  const fs::path path = library_dir / file;
  // Paths are keyed by their full text with no normalising, and one set is shared by image and
  // live counts. A path already counted as an image adds nothing as a live video. The spelling
  // "media/a//1.jpg", or an absolute path to the same file, counts again.
  if (!counted.insert(path.native()).second) return;
  struct stat info {};
  // stat follows links, so a link to a file adds the target's size.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  counter += static_cast<std::uint64_t>(info.st_size);
}

// The figures the slow way, as the library's description reads: every entry below media/ read by
// its full path (links not followed), then every asset's file read again by its path.
MediaFigures figures_read_by_path(const LibraryData& library) {
  MediaFigures figures;
  std::error_code error;
  // A missing media folder sets the error, so the loop never runs and the figures stay at zero.
  // Links to folders are not descended because follow_directory_symlink is not set.
  for (fs::recursive_directory_iterator
           it(library.library_dir / "media", fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    struct stat info {};
    // lstat gives each link its own size, and every entry that is not a folder counts as one file.
    if (::lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    figures.media_bytes += static_cast<std::uint64_t>(info.st_size);
    figures.file_count += 1;
  }
  std::unordered_set<std::string> counted;
  for (const Item& item : library.items) {
    for (const Asset& asset : item.assets) {
      // Video assets add to neither total. A live asset's still counts as image bytes and its
      // video as live bytes.
      if (asset.kind == AssetKind::Video) continue;
      add_file_bytes_once(library.library_dir, asset.file, figures.image_bytes, counted);
      if (asset.kind == AssetKind::Live && asset.videoFile) {
        add_file_bytes_once(library.library_dir, *asset.videoFile, figures.live_bytes, counted);
      }
    }
  }
  return figures;
}

// A library on real files whose `library_info` replies are held against a fresh walk and against
// the figures read path by path.
struct KeptMediaFigures : ::testing::Test {
  TempDir root{"tessary-media-figures"};
  fs::path dir = root / "Library";
  platform::FakeApp app;
  Runtime runtime{1};
  std::shared_ptr<AppState> state;

  // Keeps the app's pictures folder under the temporary root along with the library.
  void SetUp() override { app.pictures = root / "Pictures"; }

  // Items a (an image and a live photo), b (one image) and a stray folder no item has.
  void start_sample() {
    fs::create_directories(dir);
    const std::vector<Item> items = {
        ready_item("a", {image("media/a/1.jpg"), live("media/a/2.jpg", "media/a/2.mov")}),
        ready_item("b", {image("media/b/1.jpg")})};
    write_file_text(dir / "items.json", items_pretty_text(items));
    // With these sizes, media_bytes is 10+20+300+4000+50000 = 54330 over 5 files, image_bytes is
    // 10+20+4000 = 4030 and live_bytes is 300. The stray file counts only in the first two.
    media_file("media/a/1.jpg", 10);
    media_file("media/a/2.jpg", 20);
    media_file("media/a/2.mov", 300);
    media_file("media/b/1.jpg", 4000);
    media_file("media/stray/x.bin", 50000);
    // The state is made last, after items.json and the media files are already in place for
    // load_library to read.
    state = make_app_state(app, root / "rules.json", nullptr, load_library(dir), Rules{});
  }

  // Writes size copies of 'x', replacing any existing file, so only its length matters to the
  // figures.
  void media_file(const std::string& relative, std::size_t size) {
    fs::create_directories((dir / relative).parent_path());
    write_file_text(dir / relative, std::string(size, 'x'));
  }
  LibraryStore& store() { return *state->library_store; }

  // A successful command reply is parsed as JSON, no reply becomes an error, and a failed command
  // passes its error through.
  Result<Json> call(std::string name, Json args = Json::object()) {
    auto got =
        call_command(CommandContext{app, state, runtime, "main"}, std::move(name), std::move(args));
    if (!got) return fail("no reply");
    if (*got) return Json::parse(json_reply_text(**got));
    return *got;
  }

  // The media figures of a `library_info` reply, checked against a fresh walk of the library.
  MediaFigures reply_matching_a_fresh_walk() {
    auto info = call("library_info");
    EXPECT_TRUE(info) << (info ? "" : info.error());
    if (!info) return {};
    const MediaFigures replied{(*info)["mediaBytes"].get<std::uint64_t>(),
                               (*info)["fileCount"].get<std::uint64_t>(),
                               (*info)["storageImageBytes"].get<std::uint64_t>(),
                               (*info)["storageLiveBytes"].get<std::uint64_t>()};
    // The slow read must agree with measure_media_figures before the reply is judged against it.
    // Each lock is held only while one figure set is measured.
    const MediaFigures fresh = measure_media_figures(*store().lock());
    EXPECT_EQ(fresh, figures_read_by_path(*store().lock()));
    EXPECT_EQ(replied.media_bytes, fresh.media_bytes);
    EXPECT_EQ(replied.file_count, fresh.file_count);
    EXPECT_EQ(replied.image_bytes, fresh.image_bytes);
    EXPECT_EQ(replied.live_bytes, fresh.live_bytes);
    return replied;
  }
};

// The archive task's last step with the media it downloaded.
void archived(LibraryStore& store, const std::string& id, std::vector<Asset> assets) {
  // Passes the downloaded assets to update_archived_item as an archive's last step and requires
  // the item to come out ready.
  ArchiveOutcome outcome;
  outcome.note.text = "note";
  outcome.assets = std::move(assets);
  ASSERT_TRUE(update_archived_item(store, id, std::move(outcome)).ready);
}

struct StaleCase {
  const char* name;
  std::function<void(KeptMediaFigures&)> act;
};

// Each case must move at least one figure away from the sample's, so a reply still served from old
// sizes would fail the EXPECT_NE below.
const StaleCase kStaleCases[] = {
    {"a download rewrites a ready item's folder, the item naming the same files",
     [](KeptMediaFigures& t) {
       // 1.jpg grows by one byte and an unnamed file appears while the asset list stays the same.
       // Only the end of the download can mark folder a as changed.
       t.media_file("media/a/1.jpg", 11);
       t.media_file("media/a/extra.bin", 7);
       archived(t.store(), "a", {image("media/a/1.jpg"), live("media/a/2.jpg", "media/a/2.mov")});
     }},
    {"a download fills a new item's folder",
     [](KeptMediaFigures& t) {
       // Adds a Pending item c with no assets, together with a lambda that removes it again.
       ASSERT_TRUE(t.store().change([](LibraryData& library) -> Result<LibraryChange> {
         Item item = ready_item("c", {});
         item.status = ItemStatus::Pending;
         library.items.push_back(std::move(item));
         return items_change(ChangedItems::item("c"), [](LibraryData& l) { l.items.pop_back(); });
       }));
       (void)t.reply_matching_a_fresh_walk();
       t.media_file("media/c/1.jpg", 600);
       (void)t.reply_matching_a_fresh_walk();  // half way: the folder is there, unnamed
       t.media_file("media/c/2.jpg", 70);
       archived(t.store(), "c", {image("media/c/1.jpg"), image("media/c/2.jpg")});
     }},
    {"an item deleted",
     [](KeptMediaFigures& t) {
       ASSERT_TRUE(t.call("delete_item", {{"id", "a"}}));
     }},
    {"the library cleared", [](KeptMediaFigures& t) { ASSERT_TRUE(t.call("clear_library")); }},
    {"a folder no item has appears",
     [](KeptMediaFigures& t) { t.media_file("media/other/y.bin", 8); }},
    {"the folder no item has removed",
     [](KeptMediaFigures& t) { fs::remove_all(t.dir / "media" / "stray"); }},
    {"a file put straight into media/",
     [](KeptMediaFigures& t) { t.media_file("media/loose.bin", 9); }},
    {"an item's folder replaced by another of the same name",
     [](KeptMediaFigures& t) {
       // Folder b moves out of media/ and a new b with a 12-byte 1.jpg takes its place, so
       // image_bytes drops from 4030 to 42.
       fs::rename(t.dir / "media" / "b", t.root / "old-b");
       t.media_file("media/b/1.jpg", 12);
     }},
    {"an item given assets whose files were written first",
     [](KeptMediaFigures& t) {
       // The new files are on disk before the change names them, so only the change to b's assets
       // can reveal them.
       t.media_file("media/b/2.jpg", 13);
       t.media_file("media/b/2.mov", 14);
       ASSERT_TRUE(t.store().change([](LibraryData& library) -> Result<LibraryChange> {
         library.items[1].assets.push_back(live("media/b/2.jpg", "media/b/2.mov"));
         return items_change(ChangedItems::item(library.items[1].id),
                             [](LibraryData& l) { l.items[1].assets.pop_back(); });
       }));
     }},
    {"a folder forgotten after its files changed",
     [](KeptMediaFigures& t) {
       // After 1.jpg shrinks from 4000 to 15 bytes, forgetting b must make the next reply read b
       // again.
       t.media_file("media/b/1.jpg", 15);
       t.store().media_sizes().forget("b");
     }},
    {"every folder forgotten",
     [](KeptMediaFigures& t) {
       // Both a named file and the stray folder change, so forget_all must cover folders no item
       // names as well.
       t.media_file("media/a/2.mov", 16);
       t.media_file("media/stray/x.bin", 17);
       t.store().media_sizes().forget_all();
     }},
};

TEST_F(KeptMediaFigures, RepliesFollowEveryMediaChangeOfTheProgram) {
  for (const StaleCase& c : kStaleCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the sample, so one case's changes do not carry into
    // the next.
    fs::remove_all(root.path());
    start_sample();
    const MediaFigures before = reply_matching_a_fresh_walk();
    c.act(*this);
    const MediaFigures after = reply_matching_a_fresh_walk();
    // A third reply must equal the second, so reading the figures once more changes nothing.
    EXPECT_NE(after, before);  // the case changes the figures: a stale reply would show
    EXPECT_EQ(reply_matching_a_fresh_walk(), after);
  }
}

// A file rewritten behind the program's back under an unchanged item shows once the item's media
// change or its folder is forgotten.
TEST_F(KeptMediaFigures, AFileChangedBehindTheProgramShowsWhenItsFolderIsForgotten) {
  start_sample();
  const MediaFigures before = reply_matching_a_fresh_walk();
  // b's image shrinks to 5 bytes without telling the store, and the reply keeps the old
  // mediaBytes. Once b is forgotten the total becomes 54330 − 4000 + 5 = 50335.
  media_file("media/b/1.jpg", 5);
  auto info = call("library_info");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["mediaBytes"], before.media_bytes);
  store().media_sizes().forget("b");
  EXPECT_EQ(reply_matching_a_fresh_walk().media_bytes, before.media_bytes - 4000 + 5);
}

TEST_F(KeptMediaFigures, OddAssetPathsCountAsAFreshWalkCountsThem) {
  fs::create_directories(dir);
  const std::string absolute = (dir / "media/a/1.jpg").string();
  // The assets name the same files in several spellings: through links, as folders, as missing
  // files, outside media/ and as an empty path. The list also has a repeated id and a "../a" id.
  // The only demand is that the kept figures equal a fresh walk and stay equal on a second reply.
  std::vector<Item> items = {
      ready_item("a", {image("media/a/1.jpg"), image(absolute), image("media/a//1.jpg"),
                       image("media/a/../b/1.jpg"), image("media/a/./sub/n.jpg"),
                       image("media/a/sub/n.jpg"), image("media/a/sub"), image("media/a/link.jpg"),
                       image("media/a/missing.jpg"), image("media/linked/1.jpg"),
                       image("media/top.bin"), image("media/top.bin/x"), image("outside.jpg"),
                       image(""), live("media/a/2.jpg", "media/a/2.jpg"),
                       Asset{AssetKind::Video, "media/a/v.mp4", std::nullopt}}),
      ready_item("b", {image("media/b/1.jpg"), live("media/b/2.jpg", "media/a/1.jpg")}),
      ready_item("../a", {image("media/../a/1.jpg")}), ready_item("b", {image("media/b/3.jpg")})};
  items[3].url += "/again";  // the same id twice, not the same link
  write_file_text(dir / "items.json", items_pretty_text(items));
  media_file("media/a/1.jpg", 1);
  media_file("media/a/2.jpg", 2);
  media_file("media/a/sub/n.jpg", 4);
  media_file("media/a/v.mp4", 8);
  media_file("media/b/1.jpg", 16);
  media_file("media/b/2.jpg", 32);
  media_file("media/b/3.jpg", 64);
  media_file("media/top.bin", 128);
  media_file("outside.jpg", 256);
  // link.jpg points at b's 1.jpg and the linked folder at b, so some files are reachable both
  // directly and through a link.
  ASSERT_EQ(::symlink("../b/1.jpg", (dir / "media/a/link.jpg").c_str()), 0);
  ASSERT_EQ(::symlink("b", (dir / "media/linked").c_str()), 0);
  state = make_app_state(app, root / "rules.json", nullptr, load_library(dir), Rules{});
  const MediaFigures first = reply_matching_a_fresh_walk();
  // A nonzero image total shows the odd paths did reach files, so the comparison is not between
  // two empty results.
  EXPECT_GT(first.image_bytes, 0u);
  EXPECT_EQ(reply_matching_a_fresh_walk(), first);
}

TEST_F(KeptMediaFigures, ALibraryWithoutAMediaFolderHasNoMediaFigures) {
  start_sample();
  // With media/ gone every figure is zero, including assets named by items, whose files went with
  // it.
  fs::remove_all(dir / "media");
  const MediaFigures figures = reply_matching_a_fresh_walk();
  EXPECT_EQ(figures, MediaFigures{});
}

// A sync commit replaces items and their media folders outside the store's change.
class KeptFiguresAcrossASyncCommit : public PassFixture {};

TEST_F(KeptFiguresAcrossASyncCommit, TheCommitsFoldersAreWalkedAgain) {
  const std::string id = test_uuid(1);
  // The local item names one 5-byte picture written before the library opens.
  write_media(id, "01.jpg", "local");
  open_library();
  library()->items.push_back(make_item(id, "local", {"01.jpg"}));
  {
    auto lib = library();
    // Writes the synced items and the journal, then takes this account's entry from the reloaded
    // journal as the pass's own state.
    ASSERT_TRUE(write_synced_items(*lib));
    ASSERT_TRUE(update_journal_from_library(*lib));
    auto journal = load_journal(dir.path());
    ASSERT_TRUE(journal) << journal.error();
    pass.own_state = journal->accounts.at(pass.account_key);
    // The kept figures match a fresh walk before the commit, so any mismatch afterwards comes from
    // the commit.
    EXPECT_EQ(state->library_store->media_sizes().figures(*lib), measure_media_figures(*lib));
  }
  const std::string remote = "the remote picture";
  // The incoming record replaces the item with a remote version whose 01.jpg holds different
  // bytes, staged on disk before the pass finishes.
  pass.incoming_records[id] = make_record(make_item(id, "remote", {"01.jpg"}), 9'000'000'000'000,
                                          101, {{"01.jpg", remote}});
  stage_incoming(id, {{"01.jpg", remote}});
  ASSERT_TRUE(finish_sync_pass(pass, *state));
  auto lib = library();
  const MediaFigures kept = state->library_store->media_sizes().figures(*lib);
  EXPECT_EQ(kept, measure_media_figures(*lib));
  // "the remote picture" is 18 bytes, so image_bytes shows the staged file replaced the local
  // 5-byte one.
  EXPECT_EQ(kept.image_bytes, remote.size());
}

}  // namespace
}  // namespace tessary
