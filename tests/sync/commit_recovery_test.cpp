#include <gtest/gtest.h>

#include "sync/commit_recovery.h"
#include "sync/synced_items.h"
#include "sync_pass_fixture.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A commit of three records (a replaced item, a new item, a deleted item) stopped at some point,
// as a killed process leaves it.
class KilledCommit : public PassFixture {
 protected:
  KilledCommit() {
    write_media(test_uuid(1), "01.jpg", "old one");
    write_media(test_uuid(3), "01.jpg", "old three");
    items_before = {make_item(test_uuid(1), "one", {"01.jpg"}),
                    make_item(test_uuid(3), "three", {"01.jpg"})};
    EXPECT_TRUE(write_synced_items(dir / "items.json", items_before));
    records[test_uuid(1)] =
        make_record(make_item(test_uuid(1), "one there", {"01.jpg"}), 9, 11, {{"01.jpg", "n"}});
    records[test_uuid(2)] =
        make_record(make_item(test_uuid(2), "two", {"01.jpg"}), 9, 12, {{"01.jpg", "n"}});
    records[test_uuid(3)] = make_tombstone(test_uuid(3), 9, 13);
    stage_incoming(test_uuid(1), {{"01.jpg", "new one"}});
    stage_incoming(test_uuid(2), {{"01.jpg", "new two"}});
    stage_incoming(test_uuid(3), {});
    media_before = media_tree();
  }

  // The media folder moves of the first `count` records, as applying makes them.
  void make_moves(int count) {
    int done = 0;
    for (const auto& [id, record] : records) {
      if (done++ == count) break;
      if (fs::exists(dir / "media" / id))
        fs::rename(dir / "media" / id, pass.staging_dir / ("old-" + id));
      if (record.item) fs::rename(pass.staging_dir / "incoming" / id, dir / "media" / id);
    }
  }
  void replace_items() {
    ASSERT_TRUE(write_synced_items(
        dir / "items.json",
        std::vector<Item>{*records[test_uuid(1)].item, *records[test_uuid(2)].item}));
  }

  std::vector<Item> items_before;
  std::map<std::string, Record> records;
  std::map<std::string, std::string> media_before;
};

TEST_F(KilledCommit, MovesArePutBackUnlessItemsJsonWasReplaced) {
  const std::map<std::string, std::string> media_after{
      {media_path(test_uuid(1), "01.jpg"), "new one"},
      {media_path(test_uuid(2), "01.jpg"), "new two"}};
  const struct {
    const char* when;
    int moves;
    bool items_replaced;
    std::optional<CommitStage> mark;
    bool kept;
  } cases[] = {
      {"before the first move", 0, false, std::nullopt, false},
      {"between moves", 2, false, std::nullopt, false},
      {"after the moves", 3, false, std::nullopt, false},
      {"after items.json, before the mark", 3, true, std::nullopt, true},
      {"after the mark", 3, true, CommitStage::Committed, true},
      {"while undoing", 3, true, CommitStage::Undoing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    fs::remove_all(dir / "media");
    fs::create_directories(pass.staging_dir);
    for (const auto& [path, bytes] : media_before) {
      fs::create_directories((dir / path).parent_path());
      write_file_text(dir / path, bytes);
    }
    ASSERT_TRUE(write_synced_items(dir / "items.json", items_before));
    stage_incoming(test_uuid(1), {{"01.jpg", "new one"}});
    stage_incoming(test_uuid(2), {{"01.jpg", "new two"}});
    stage_incoming(test_uuid(3), {});

    ASSERT_TRUE(write_commit_plan(dir.path(), pass.staging_dir, records));
    make_moves(c.moves);
    if (c.items_replaced) replace_items();
    if (c.mark) {
      ASSERT_TRUE(mark_commit_plan(pass.staging_dir, *c.mark));
    }

    auto recovered = recover_interrupted_commit(dir.path());
    ASSERT_TRUE(recovered) << recovered.error();
    EXPECT_EQ(media_tree(), c.kept ? media_after : media_before);
    EXPECT_EQ(load_library(dir.path()).items.size(), 2u);
    EXPECT_EQ(load_library(dir.path()).items.front().title, c.kept ? "one there" : "one");
    EXPECT_FALSE(fs::exists(pass.staging_dir));
    // A second start finds nothing more to do.
    ASSERT_TRUE(recover_interrupted_commit(dir.path()));
    EXPECT_EQ(media_tree(), c.kept ? media_after : media_before);
  }
}

TEST_F(KilledCommit, LeftoversGoWithoutFollowingLinks) {
  TempDir outside("tessary-outside");
  write_file_text(outside / "keep.txt", "keep");
  // A staging folder that is a link, and one holding a link.
  const fs::path linked = dir / ".sync-staging-linked";
  fs::create_directory_symlink(outside.path(), linked);
  fs::create_directory_symlink(outside.path(), pass.staging_dir / "link");
  write_file_text(dir / "items.sync-tmp", "[]");
  write_file_text(dir / ".sync-staging-file", "not a folder");

  auto recovered = recover_interrupted_commit(dir.path());
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));
  EXPECT_FALSE(fs::exists(pass.staging_dir));
  EXPECT_FALSE(fs::exists(dir / ".sync-staging-file"));
  EXPECT_FALSE(fs::exists(dir / "items.sync-tmp"));
  EXPECT_EQ(read_file_text(outside / "keep.txt"), "keep");
  EXPECT_EQ(media_tree(), media_before);
}

// A plan whose members have other types than a commit writes reads as one without them: a stage
// that is not a name is no mark, so the moves made before items.json was replaced go back.
TEST_F(KilledCommit, MembersOfOtherTypesReadAsMissing) {
  ASSERT_TRUE(write_commit_plan(dir.path(), pass.staging_dir, records));
  make_moves(2);
  const fs::path plan_file = pass.staging_dir / kCommitPlanFileName;
  std::string plan = read_file_text(plan_file);
  plan.replace(plan.find("\"moving\""), 8, "[\"committed\"]");
  write_file_text(plan_file, plan);

  auto recovered = recover_interrupted_commit(dir.path());
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(media_tree(), media_before);
  EXPECT_EQ(load_library(dir.path()).items.front().title, "one");
  EXPECT_FALSE(fs::exists(pass.staging_dir));
}

// A first start: no library folder yet, so nothing to put back, and nothing is made. A file where
// the folder should be is still a failure.
TEST(CommitRecovery, MissingLibraryFolderIsNothingToRecover) {
  TempDir root("tessary-recovery");
  auto missing = recover_interrupted_commit(root / "Library");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(fs::exists(root / "Library"));

  write_file_text(root / "Library", "not a folder");
  EXPECT_FALSE(recover_interrupted_commit(root / "Library"));
}

}  // namespace
}  // namespace tessary
