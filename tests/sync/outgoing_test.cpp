/*
 * Runs the outgoing sync steps against WebDAV servers; a full run verifies remote media, snapshots
 * dirty media, creates folders, uploads and publishes the manifest. OutgoingPass owns a temporary
 * library with sync on, its AppState and one SyncPass. begin() validates the address and starts a
 * fresh pass, and run() hands that pass and the state to each step in turn. The library's journal
 * keeps one DeviceState per account key, which tests read and rewrite between passes. Most tests
 * share one Apache DAV server, each in its own folder; others use a scripted server answering by
 * file name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "archiving/rules.h"
#include "library/library_store.h"
#include "platform/fake/fake_app.h"
#include "shell/setup_app.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"
#include "sync/journal.h"
#include "sync/manifest_publish.h"
#include "sync/media_snapshot.h"
#include "sync/media_upload.h"
#include "sync/remote_folders.h"
#include "sync/remote_media_check.h"
#include "sync/sync_state.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPhotoId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kNoteId = "65a1b2c3d4e5f6a7b8c9d0e1";

// Caps request timeouts at 20 seconds for every address validated in these tests.
HttpClientOptions quick() {
  HttpClientOptions options;
  options.timeout_ceiling = 20s;
  return options;
}

// A library folder with sync on against `address`, its state, and a pass ready for the steps.
class OutgoingPass {
 public:
  // Sync is enabled for user ann at `address`, with the rules file in the temporary root beside
  // Library.
  explicit OutgoingPass(const std::string& address) {
    LibraryData library;
    library.library_dir = root / "Library";
    library.settings.webdavSyncEnabled = true;
    library.settings.webdavAddress = address;
    library.settings.webdavUsername = "ann";
    fs::create_directories(library.library_dir);
    state = make_app_state(app, root / "rules.json", nullptr, std::move(library), Rules{});
  }

  SyncPass& begin() {
    // The address is taken from the current settings. The new SyncPass replaces any earlier one
    // whole, so own_state, missing_media and the other fields from a previous begin() do not carry
    // over.
    auto target = validate_webdav_address(settings().webdavAddress, "ann", "s3cret", quick());
    EXPECT_TRUE(target) << target.error();
    pass = SyncPass{};
    pass.target = std::move(*target);
    pass.library_dir = dir();
    pass.staging_dir = dir() / ".sync-staging-test";
    // The staging folder is emptied so that each pass snapshots into a clean folder. The returned
    // reference is the member `pass`, which the next begin() resets.
    fs::remove_all(pass.staging_dir);
    fs::create_directories(pass.staging_dir);
    return pass;
  }
  // Runs the steps in the pass's order; the first that does not continue ends the run.
  StepResult run(std::initializer_list<SyncStep> steps) {
    // Every step gets the same pass and state. An error or a Stop is returned at once and the
    // later steps do not run; only when every step continues does the run return Continue.
    for (SyncStep step : steps) {
      auto ended = step(pass, *state);
      if (!ended || *ended == StepEnd::Stop) return ended;
    }
    return StepEnd::Continue;
  }

  fs::path dir() { return root / "Library"; }
  // Edits made through this reference change the settings that later steps read, as the snapshot
  // test relies on.
  Settings& settings() { return state->library_store->lock()->settings; }
  // The key is built from the current settings each time, so changing the user name also changes
  // which journal entry journal_state() reads.
  std::string key() { return sync_account_key(settings()); }
  // Writes each media file under media/<id>/<name> in the library and records that relative path
  // as an asset. An empty map adds an item with no assets.
  void add_item(std::string_view id, std::map<std::string, std::string> media) {
    Item item;
    item.id = std::string(id);
    item.status = ItemStatus::Ready;
    item.title = "title";
    for (const auto& [name, bytes] : media) {
      const std::string path = "media/" + std::string(id) + "/" + name;
      fs::create_directories((dir() / path).parent_path());
      write_file_text(dir() / path, bytes);
      item.assets.push_back(Asset{.file = path});
    }
    state->library_store->lock()->items.push_back(std::move(item));
  }
  DeviceState journal_state() {
    auto journal = load_journal(dir());
    EXPECT_TRUE(journal) << journal.error();
    // .at() throws if the journal holds no state for the current account key, for example before
    // any pass has written one.
    return journal->accounts.at(key());
  }
  // Writes a journal holding only this account, which replaces whatever the file held for other
  // accounts.
  void save_state(const DeviceState& own) {
    Journal journal;
    journal.accounts[key()] = own;
    ASSERT_TRUE(save_journal(dir() / kJournalFileName, journal));
  }
  // What the commit does for uploaded media: the marks go.
  void clear_marks() {
    DeviceState own = journal_state();
    for (auto& [id, entry] : own.entries) entry.media_dirty = false;
    save_state(own);
  }

  // root is declared first, so it is built before, and destroyed after, the app state that uses
  // files under it.
  TempDir root{"tessary-outgoing"};
  platform::FakeApp app;
  std::shared_ptr<AppState> state;
  // Reset by each begin(). Tests read own_state, missing_media and staging_dir from it after
  // run().
  SyncPass pass;
};

// One full outgoing run in a fixed order: check the server's copies, snapshot dirty media into
// staging, create the remote folders, upload, then publish the manifest.
StepResult full_outgoing(OutgoingPass& device) {
  device.begin();
  return device.run({verify_remote_media, snapshot_dirty_media, ensure_remote_folders,
                     upload_dirty_media, publish_manifest});
}

class OutgoingApache : public ::testing::Test {
 protected:
  // One server serves the whole suite; it starts before the first test and is deleted after the
  // last. Tests stay apart by folder, not by server.
  static void SetUpTestSuite() { apache = new ApacheDavServer("ann", "s3cret"); }
  static void TearDownTestSuite() { delete apache; }

  // A folder of its own on the server for each test.
  std::string base(const std::string& name) {
    // Creates a folder named `name` at the server root with MKCOL and returns its URL with a
    // trailing slash, so each test syncs below its own folder.
    auto target = validate_webdav_address(apache->url(), "ann", "s3cret", quick());
    EXPECT_TRUE(target && webdav_mkcol(*target, name)) << name;
    return apache->url() + name + "/";
  }
  fs::path remote(const std::string& name, const std::string& path) {
    // The server's file on local disk, under the test's folder and TessarySync/v1, so a test can
    // read or damage uploads directly.
    return apache->folder() / name / "TessarySync" / "v1" / path;
  }

  static ApacheDavServer* apache;
};
ApacheDavServer* OutgoingApache::apache = nullptr;

TEST_F(OutgoingApache, AFirstPassUploadsEveryDirtyMediaFileAndPublishesTheManifest) {
  OutgoingPass device(base("first"));
  const std::string big(300'000, 'p');
  device.add_item(kPhotoId, {{"a.jpg", big}, {"b.png", "png bytes"}});
  device.add_item(kNoteId, {});

  auto ended = full_outgoing(device);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, StepEnd::Continue);

  // media_dirty is still set after the upload, because marks are cleared by the commit, which this
  // test does not run.
  const DeviceState& own = device.pass.own_state;
  ASSERT_EQ(own.entries.size(), 2u);
  const Record& photo = own.entries.at(std::string(kPhotoId)).record;
  EXPECT_TRUE(own.entries.at(std::string(kPhotoId)).media_dirty);
  EXPECT_EQ(read_file_text(remote("first", "objects/" + photo.mediaRevision + "/a.jpg")), big);
  EXPECT_EQ(read_file_text(remote("first", "objects/" + photo.mediaRevision + "/b.png")),
            "png bytes");
  // A record without files makes no folder.
  const Record& note = own.entries.at(std::string(kNoteId)).record;
  EXPECT_FALSE(fs::exists(remote("first", "objects/" + note.mediaRevision)));
  EXPECT_EQ(read_file_text(remote("first", "devices/" + own.device + ".json")), manifest_body(own));
  // The snapshot copied from the library, keeping the media path below the revision.
  EXPECT_EQ(read_file_text(device.pass.staging_dir / photo.mediaRevision / "media" /
                           std::string(kPhotoId) / "a.jpg"),
            big);
}

TEST_F(OutgoingApache, MediaMissingOrOfAnotherSizeOnTheServerAreMarkedAndGoUpAgain) {
  OutgoingPass device(base("missing"));
  device.add_item(kPhotoId, {{"a.jpg", "photo"}});
  device.add_item(kNoteId, {{"n.txt", "note media"}});
  ASSERT_TRUE(full_outgoing(device));
  // Clears the marks the way a commit would, so any mark seen later comes from verification.
  device.clear_marks();
  const DeviceState before = device.journal_state();
  const std::string photo_rev = before.entries.at(std::string(kPhotoId)).record.mediaRevision;
  const std::string note_rev = before.entries.at(std::string(kNoteId)).record.mediaRevision;

  // Everything in place: nothing marked, nothing written.
  device.begin();
  ASSERT_TRUE(device.run({verify_remote_media}));
  EXPECT_TRUE(device.pass.missing_media.empty());
  EXPECT_EQ(device.journal_state(), before);

  // The photo is deleted and the note's 10-byte file is cut to 3 bytes. One revision is now
  // missing a file and the other has a file of the wrong size.
  fs::remove(remote("missing", "objects/" + photo_rev + "/a.jpg"));
  write_file_text(remote("missing", "objects/" + note_rev + "/n.txt"), "cut");
  auto ended = full_outgoing(device);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(device.pass.missing_media, (std::set<std::string>{photo_rev, note_rev}));
  // Both marks reach the journal, and the upload in the same run restores both files.
  for (const auto& [id, entry] : device.journal_state().entries) EXPECT_TRUE(entry.media_dirty);
  EXPECT_EQ(read_file_text(remote("missing", "objects/" + photo_rev + "/a.jpg")), "photo");
  EXPECT_EQ(read_file_text(remote("missing", "objects/" + note_rev + "/n.txt")), "note media");
}

TEST_F(OutgoingApache, ATombstoneIsListedButNeitherVerifiedNorUploaded) {
  OutgoingPass device(base("tombstone"));
  device.add_item(kPhotoId, {{"a.jpg", "photo"}});
  ASSERT_TRUE(full_outgoing(device));
  device.clear_marks();
  // Clearing the items turns the entry into a tombstone whose record has no item.
  device.state->library_store->lock()->items.clear();
  ASSERT_TRUE(full_outgoing(device));
  const Entry& gone = device.pass.own_state.entries.at(std::string(kPhotoId));
  EXPECT_FALSE(gone.record.item);
  // No folder is made for the tombstone's media revision, yet the manifest still lists the
  // tombstone's revision.
  EXPECT_FALSE(fs::exists(remote("tombstone", "objects/" + gone.record.mediaRevision)));
  const std::string manifest =
      read_file_text(remote("tombstone", "devices/" + device.pass.own_state.device + ".json"));
  EXPECT_EQ(manifest, manifest_body(device.pass.own_state));
  EXPECT_NE(manifest.find(gone.record.revision), std::string::npos);
}

TEST_F(OutgoingApache, SnapshotRefusesWhenSyncIsOffAndStopsForAnotherAccount) {
  OutgoingPass device(base("snapshot"));
  device.begin();
  // With sync switched off after begin(), the step fails with an error instead of stopping.
  device.settings().webdavSyncEnabled = false;
  auto off = device.run({snapshot_dirty_media});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "请先开启 WebDAV 自动同步");

  device.settings().webdavSyncEnabled = true;
  // A different user name gives a different account key, and the step answers with Stop rather
  // than an error.
  device.settings().webdavUsername = "bob";
  auto other = device.run({snapshot_dirty_media});
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(*other, StepEnd::Stop);
}

TEST(OutgoingManifest, ADeviceWithoutEntriesPublishesAnEmptyList) {
  // With no entries, the manifest still has the version field and an empty records array, written
  // without spaces.
  EXPECT_EQ(manifest_body(DeviceState{"d", {}}), R"({"version":1,"records":[]})");
}

TEST(OutgoingContentLength, OnlyAnUnsignedDecimalWithAtMostOnePlusIsANumber) {
  // A value is accepted as digits with at most one leading plus, up to UINT64_MAX. One past that
  // maximum, any sign other than a single plus, whitespace on either side, trailing letters and
  // non-ASCII bytes all give no value.
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"123", 123},
      {"+123", 123},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"12x", std::nullopt},
      {" 12", std::nullopt},
      {"1\t", std::nullopt},
      {"\xef\xbc\x91", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(content_length_value(c.text), c.value) << c.text;
}

// Odd replies from a scripted server: the record's file names choose them.
class OutgoingOddServer : public ::testing::Test {
 protected:
  // server is declared before device, so it is running and has a URL when device is built from it.
  OutgoingOddServer() : device(server.url()) {}

  // An entry whose media revision is "rev" and a number counting from 0 within the test.
  Entry entry(std::string id, std::vector<std::pair<std::string, std::uint64_t>> files,
              bool dirty = false) {
    // For example, the third call in a test has next at 2, which gives a revision ending in
    // 000000000002 and the media revision rev2. The revision keeps 36 characters only while next
    // is a single digit.
    Entry e;
    e.record.id = id;
    e.record.revision = "00000000-0000-4000-8000-00000000000" + std::to_string(next);
    e.record.mediaRevision = "rev" + std::to_string(next++);
    // Each file is listed as media/<id>/<name> with its size. A record with no files keeps no
    // item, as a tombstone does.
    for (auto& [name, size] : files) e.record.files["media/" + id + "/" + name] = size;
    if (!files.empty()) e.record.item = Item{};
    e.media_dirty = dirty;
    return e;
  }

  int next = 0;
  ScriptServer server{fs::path(__FILE__).parent_path() / "fixtures" / "outgoing_webdav.py"};
  OutgoingPass device;
};

TEST_F(OutgoingOddServer, HeadRepliesDecideWhichRecordsAreMarked) {
  // The ids sort in the same order in which rev0 to rev5 are given.
  DeviceState own{"dev", {}};
  own.entries["10000000-0000-4000-8000-000000000001"] =
      entry("10000000-0000-4000-8000-000000000001", {{"nohead-a.jpg", 1}, {"nohead-b.jpg", 2}});
  own.entries["20000000-0000-4000-8000-000000000002"] =
      entry("20000000-0000-4000-8000-000000000002", {{"gone-a.jpg", 1}, {"ok-b.jpg", 7}});
  own.entries["30000000-0000-4000-8000-000000000003"] =
      entry("30000000-0000-4000-8000-000000000003",
            {{"junk-b.jpg", 5}, {"ok-c.jpg", 7}, {"plus-a.jpg", 123}});
  own.entries["40000000-0000-4000-8000-000000000004"] =
      entry("40000000-0000-4000-8000-000000000004", {{"long-a.jpg", 5}});
  own.entries["50000000-0000-4000-8000-000000000005"] =
      entry("50000000-0000-4000-8000-000000000005", {{"gone-d.jpg", 5}}, true);
  own.entries["60000000-0000-4000-8000-000000000006"] =
      entry("60000000-0000-4000-8000-000000000006", {});
  // The state goes to the journal rather than into the pass, because begin() starts an empty pass.
  device.save_state(own);

  device.begin();
  auto ended = device.run({verify_remote_media});
  ASSERT_TRUE(ended) << ended.error();
  const std::string head = "HEAD /TessarySync/v1/objects/";
  // 405 ends the questions about a record, 404 too; odd lengths count as present.
  EXPECT_EQ(server.requests(), head + "rev0/nohead-a.jpg -\n" + head + "rev1/gone-a.jpg -\n" +
                                   head + "rev2/junk-b.jpg -\n" + head + "rev2/ok-c.jpg -\n" +
                                   head + "rev2/plus-a.jpg -\n" + head + "rev3/long-a.jpg -\n");
  // rev0 stops at its first file without being marked, rev1 is marked after its 404, and rev2
  // counts as present. rev3 is marked, rev4, already dirty, gets no request, and rev5 has no files
  // and so no requests.
  EXPECT_EQ(device.pass.missing_media, (std::set<std::string>{"rev1", "rev3"}));
  const DeviceState after = device.journal_state();
  for (const auto& [id, e] : after.entries) {
    const std::string& rev = e.record.mediaRevision;
    // rev4 keeps the mark it already had, rev1 and rev3 gain one, and the others stay clear.
    EXPECT_EQ(e.media_dirty, rev == "rev1" || rev == "rev3" || rev == "rev4") << id;
  }
}

TEST_F(OutgoingOddServer, AnUnexpectedHeadStatusOrA507OnPutFailsWithItsStatus) {
  DeviceState own{"dev", {}};
  own.entries["10000000-0000-4000-8000-000000000001"] =
      entry("10000000-0000-4000-8000-000000000001", {{"fail-a.jpg", 1}});
  device.save_state(own);
  device.begin();
  auto head = device.run({verify_remote_media});
  ASSERT_FALSE(head);
  // A HEAD status the step does not expect fails the whole step, and the message carries that
  // status.
  EXPECT_EQ(head.error(), "WebDAV 同步失败：HTTP 500");

  // The second begin() drops the pass state, so the entry goes straight into own_state instead of
  // the journal.
  device.begin();
  Entry full = entry("20000000-0000-4000-8000-000000000002", {{"full-a.jpg", 4}}, true);
  device.pass.own_state.entries[full.record.id] = full;
  // The staged copy is placed where a snapshot would put it: under the media revision, keeping the
  // listed media path, with the 4 bytes the record lists.
  const fs::path staged =
      device.pass.staging_dir / full.record.mediaRevision / full.record.files.begin()->first;
  fs::create_directories(staged.parent_path());
  write_file_text(staged, "four");
  auto put = device.run({upload_dirty_media});
  ASSERT_FALSE(put);
  EXPECT_EQ(put.error(), "WebDAV 同步失败：HTTP 507");
  const std::string requests = server.requests();
  // The log holds the PUT of this file, so the 507 came from the server's reply to it.
  EXPECT_NE(
      requests.find("PUT /TessarySync/v1/objects/" + full.record.mediaRevision + "/full-a.jpg 4\n"),
      std::string::npos)
      << requests;
}

}  // namespace
}  // namespace tessary
