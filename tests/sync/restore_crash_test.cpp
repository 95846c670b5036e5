// A restore stopped at each rename it makes (the process killed there), then the next start: the
// library is exactly the old one or exactly the restored one, on disk and as a start loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "library/library_store.h"
#include "platform/fake/faulty_file_system.h"
#include "support/temp_dir.h"
#include "sync/backup_archive.h"
#include "sync/restore_recovery.h"
#include "sync/restore_run.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A library as it stands on disk and as a start loads it.
struct LibraryState {
  std::map<std::string, std::string> files;
  std::vector<Item> items;
  Collections collections;
  bool operator==(const LibraryState&) const = default;
};

LibraryState library_state(const fs::path& dir) {
  LibraryData loaded = load_library(dir);
  return {library_files(dir), std::move(loaded.items), std::move(loaded.collections)};
}

std::vector<std::string> entry_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RestoreStopped : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backup differs from the library in every part: items, folders and media bytes.
    const fs::path source = dir_ / "source";
    make_fixture_library(source, {"restored one", "restored two", "restored three"});
    {
      LibraryData data = load_library(source);
      data.collections.folders.push_back("新文件夹");
      (void)save_collections(data);
    }
    write_file_text(source / "media" / "a" / "x", "restored x bytes");
    fs::remove_all(source / "media" / "top.txt");
    fs::create_directories(backups());
    ASSERT_TRUE(write_backup_zip(source, backups() / "tessary-desktop-backup-20240101-000000.zip"));
    restored_ = library_state(source);
    auto made = HttpClient::create();
    ASSERT_TRUE(made) << made.error();
    client_ = *made;
  }

  fs::path backups() const { return dir_ / "backups"; }

  TempDir dir_{"restore-stopped"};
  LibraryState restored_;
  std::shared_ptr<HttpClient> client_;
};

// Stopped at every rename in turn, with all moves going through and with the first move into the
// library failing (the restore then undoing itself): the start after it finds one whole library
// and nothing left beside it.
TEST_F(RestoreStopped, TheNextStartHasTheOldOrTheRestoredLibrary) {
  struct Case {
    const char* name;
    int failing_move;  // 0: none fails
  };
  for (const Case& c : {Case{"moves go through", 0}, Case{"a move fails", 4}}) {
    SCOPED_TRACE(c.name);
    bool saw_old = false;
    bool saw_restored = false;
    for (std::size_t passing = 0;; ++passing) {
      SCOPED_TRACE("stopped after " + std::to_string(passing) + " renames");
      const fs::path data_dir = dir_ / (std::string("run-") + (c.failing_move ? "f" : "m") +
                                        std::to_string(passing));
      const fs::path library = data_dir / "Library";
      make_fixture_library(library);
      const LibraryState old = library_state(library);
      ASSERT_NE(old, restored_);
      LibraryStore store(load_library(library));
      store.lock()->settings.backupLocalDir = backups().string();
      std::timed_mutex sync_lock;

      int moves = 0;
      RestoreHooks hooks;
      hooks.move = [&](const fs::path& from, const fs::path& to) -> Result<void> {
        if (++moves == c.failing_move) return fail("Directory not empty");
        return move_part(from, to);
      };
      platform::FaultyFileSystem faulty;
      faulty.stop_at(platform::FileOperation::Rename, passing);
      bool stopped = false;
      std::optional<Result<std::string>> reply;
      {
        platform::ScopedFileSystem scoped(faulty);
        try {
          reply = run_restore(store, sync_lock, "", *client_, hooks);
        } catch (const platform::ProcessStopped&) {
          stopped = true;
        }
      }
      if (!stopped) {
        // Ran to its end: the reply and the store agree with the files.
        ASSERT_TRUE(reply);
        const LibraryState now = library_state(library);
        EXPECT_EQ(store.lock()->items, now.items);
        EXPECT_EQ(now, *reply ? restored_ : old) << (*reply ? **reply : reply->error());
      }

      auto recovered = recover_interrupted_restore(library);
      ASSERT_TRUE(recovered) << recovered.error();
      const LibraryState now = library_state(library);
      EXPECT_TRUE(now == old || now == restored_)
          << now.items.size() << " items, " << now.files.size() << " files";
      saw_old = saw_old || now == old;
      saw_restored = saw_restored || now == restored_;
      EXPECT_EQ(entry_names(data_dir), std::vector<std::string>{"Library"});
      // A second start changes nothing.
      ASSERT_TRUE(recover_interrupted_restore(library));
      EXPECT_EQ(library_state(library), now);
      if (!stopped || passing > 20) break;
    }
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_restored || c.failing_move != 0);
  }
}

// Left by a program that kept no plan: a "restore-old-*" folder gives back the parts the library
// lacks, and never replaces one it has.
TEST(RestoreLeftovers, WithoutAPlanOnlyMissingPartsComeBack) {
  struct Case {
    const char* name;
    std::vector<const char*> still_in_library;  // parts the stopped restore had not moved out
    bool media_made_empty;                      // a later start made an empty media folder
  };
  const std::vector<Case> cases = {
      {"every part moved out", {}, false},
      {"every part moved out, then a start", {}, true},
      {"only media moved out", {"items.json", "collections.json"}, false},
      {"nothing moved out", {"media", "items.json", "collections.json"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("restore-leftovers");
    const fs::path library = dir / "Library";
    make_fixture_library(library);
    const auto before = library_files(library);
    const fs::path set_aside = dir / "restore-old-1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    fs::create_directory(set_aside);
    for (std::string_view part : kRestoredParts) {
      if (std::find(c.still_in_library.begin(), c.still_in_library.end(), part) ==
          c.still_in_library.end()) {
        fs::rename(library / part, set_aside / part);
      }
    }
    if (c.media_made_empty) fs::create_directory(library / "media");
    ASSERT_TRUE(recover_interrupted_restore(library));
    EXPECT_EQ(library_files(library), before);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"Library"});
  }

  // A part in both places stays where it is, and so does the folder holding the other one.
  TempDir dir("restore-leftovers");
  const fs::path library = dir / "Library";
  make_fixture_library(library);
  const fs::path set_aside = dir / "restore-old-x";
  fs::create_directory(set_aside);
  write_file_text(set_aside / "items.json", "[]");
  const auto before = library_files(library);
  ASSERT_TRUE(recover_interrupted_restore(library));
  EXPECT_EQ(library_files(library), before);
  EXPECT_EQ(read_file_text(set_aside / "items.json"), "[]");
}

// A plan that does not read as one, or names folders that are not the restore's, moves nothing.
TEST(RestoreLeftovers, AStrangePlanTouchesNothing) {
  for (const char* plan :
       {"not json", R"({"stage":"replaced","unpacked":"Library","setAside":"restore-old-1",)"
                    R"("oldParts":[],"newParts":[]})",
        R"({"stage":"replaced","unpacked":"restore-1","setAside":"restore-old-1/../Library",)"
        R"("oldParts":[],"newParts":[]})",
        R"({"stage":"moving","unpacked":"restore-1","setAside":"restore-old-1",)"
        R"("oldParts":["../x"],"newParts":[]})"}) {
    SCOPED_TRACE(plan);
    TempDir dir("restore-plan");
    const fs::path library = dir / "Library";
    make_fixture_library(library);
    const auto before = library_files(library);
    write_file_text(dir / "restore-plan.json", plan);
    EXPECT_FALSE(recover_interrupted_restore(library));
    EXPECT_EQ(library_files(library), before);
    EXPECT_TRUE(fs::exists(dir / "restore-plan.json"));
  }
}

// A plan whose members have other types than a plan's is read as a strange plan: reported, and
// nothing moves.
TEST(RestoreLeftovers, APlanWithMembersOfOtherTypesIsReported) {
  TempDir dir("restore-plan");
  const fs::path library = dir / "Library";
  make_fixture_library(library);
  const auto before = library_files(library);
  for (const std::string plan :
       {R"({"stage":1,"unpacked":"restore-1","setAside":"restore-old-1","oldParts":[],)"
        R"("newParts":[]})",
        R"({"stage":"moving","unpacked":["restore-1"],"setAside":"restore-old-1",)"
        R"("oldParts":[],"newParts":[]})",
        R"({"stage":"undoing","unpacked":"restore-1","setAside":null,"oldParts":["media"],)"
        R"("newParts":["media"]})"}) {
    write_file_text(dir / "restore-plan.json", plan);
    auto recovered = recover_interrupted_restore(library);
    ASSERT_FALSE(recovered) << plan;
    EXPECT_EQ(recovered.error(), "无法读取恢复记录 restore-plan.json") << plan;
    EXPECT_EQ(library_files(library), before) << plan;
    EXPECT_EQ(read_file_text(dir / "restore-plan.json"), plan);
  }
}

}  // namespace
}  // namespace tessary
