/*
 * Runs each pack-folder test once for skins and once for pets. Each test points the kind's
 * environment variable at a fresh packs folder in a temporary directory. The tests check listing,
 * removal, moving a work folder into place, and installing through a work folder.
 */
#include "appearance/pack_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "appearance/pets_dir.h"
#include "appearance/skins_dir.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Both kinds of pack folder go through each test: a valid id of the kind and a folder name that
// is no valid id of it.
struct Kind {
  const PackFolder* folder;
  std::string valid_id;
  std::string invalid_id;
};

// Lets gtest print a parameter by its folder name.
void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.folder->folder_name;
}

// Each entry pairs a kind with a name it accepts and one it refuses: "Ocean Blue" is refused for
// skins, while pets accept "Otter Pup".
const std::vector<Kind> kKinds{
    {&kSkinsFolder, "ocean", "Ocean Blue"},
    {&kPetsFolder, "Otter Pup", std::string("otter\x01pup")},
};

class PackFolderTest : public ::testing::TestWithParam<Kind> {
 protected:
  // Setting the kind's variable makes pack_folder_text report this test's packs folder; TearDown
  // unsets it so no later test inherits it.
  void SetUp() override {
    ::setenv(std::string(kind().env_var).c_str(), packs().c_str(), 1);
    fs::create_directories(packs());
  }
  void TearDown() override { ::unsetenv(std::string(kind().env_var).c_str()); }

  const PackFolder& kind() const { return *GetParam().folder; }
  fs::path packs() const { return dir_ / "packs"; }

  TempDir dir_;
};

TEST_P(PackFolderTest, ListsOnlyRealFoldersNamedByValidIds) {
  const std::string& id = GetParam().valid_id;
  fs::create_directory(packs() / id);
  fs::create_directory(packs() / ".install-0123");
  fs::create_directory(packs() / GetParam().invalid_id);
  fs::create_directory(packs() / "\xff\xfe-pack");
  write_file_text(packs() / "plain-file", "x");
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", packs() / "linked-pack");

  // Only the real folder with a valid id is listed. The dot-named work folder, the invalid id, the
  // folder named by raw bytes, the plain file and the symlink are all left out, and a missing root
  // gives an empty list.
  EXPECT_EQ(pack_folder_ids(packs(), kind().is_valid_id), std::vector<std::string>{id});
  EXPECT_TRUE(pack_folder_ids(dir_ / "missing", kind().is_valid_id).empty());
  EXPECT_EQ(*pack_folder_text(kind()), packs().string());
}

TEST_P(PackFolderTest, RemovesARealFolderWithoutFollowingTheLinksInIt) {
  const std::string& id = GetParam().valid_id;
  fs::create_directory(dir_ / "elsewhere");
  write_file_text(dir_ / "elsewhere" / "kept.txt", "kept");
  fs::create_directories(packs() / id / "inner");
  fs::create_directory_symlink(dir_ / "elsewhere", packs() / id / "inner" / "out");
  fs::create_directory_symlink(dir_ / "elsewhere", packs() / "linked-pack");

  ASSERT_TRUE(remove_pack(kind(), id, "gone", "cannot remove"));
  // symlink_status makes a dangling link left behind still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(packs() / id)));
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "kept.txt"));

  // Removing the same id again, removing a link and removing an id that never existed all fail
  // with "gone", and the link and its target survive.
  for (const std::string& name : {id, std::string("linked-pack"), std::string("never-there")}) {
    EXPECT_EQ(remove_pack(kind(), name, "gone", "cannot remove").error(), "gone") << name;
  }
  EXPECT_TRUE(fs::is_symlink(packs() / "linked-pack"));
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "kept.txt"));
}

TEST_P(PackFolderTest, MovesAWorkFolderOnlyToAFreeName) {
  const fs::path target = packs() / GetParam().valid_id;
  struct Standing {
    const char* what;
    void (*make)(const fs::path& target);
  };
  const Standing cases[] = {
      {"an empty folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"a file", [](const fs::path& at) { write_file_text(at, "x"); }},
      {"a broken link", [](const fs::path& at) { fs::create_symlink(at.string() + "-none", at); }},
  };
  // Any occupant of the target, even an empty folder or a broken link, makes the move fail with
  // "taken" and leaves the work folder's content where it was.
  for (const Standing& standing : cases) {
    standing.make(target);
    auto work = make_work_folder(packs());
    ASSERT_TRUE(work) << work.error();
    write_file_text(*work / "file", "new");
    EXPECT_EQ(move_into_place(*work, target, "taken", "cannot move").error(), "taken")
        << standing.what;
    EXPECT_TRUE(fs::exists(*work / "file")) << standing.what;
    EXPECT_FALSE(fs::exists(target / "file")) << standing.what;
    remove_work_folder(*work);
    fs::remove(target);
  }

  auto work = make_work_folder(packs());
  ASSERT_TRUE(work);
  // Work folders carry the ".install-" prefix, which the listing test shows is never reported as a
  // pack.
  EXPECT_TRUE(fs::path(*work).filename().string().starts_with(".install-"));
  write_file_text(*work / "file", "new");
  ASSERT_TRUE(move_into_place(*work, target, "taken", "cannot move"));
  EXPECT_TRUE(fs::exists(target / "file"));
  EXPECT_FALSE(fs::exists(*work));
}

TEST_P(PackFolderTest, AFailedInstallLeavesNoWorkFolder) {
  // A failing body must leave packs empty: the half-written file goes away with its work folder.
  auto failed = install_through_work_folder(packs(), [](const fs::path& work) -> Result<int> {
    write_file_text(work / "half-written", "x");
    return fail(std::string("refused"));
  });
  EXPECT_EQ(failed.error(), "refused");
  EXPECT_TRUE(fs::is_empty(packs()));

  auto installed = install_through_work_folder(packs(), [&](const fs::path& work) -> Result<int> {
    if (auto moved = move_into_place(work, packs() / GetParam().valid_id, "taken", "cannot move");
        !moved) {
      return fail(moved.error());
    }
    return 7;
  });
  // The body's value comes back as the install's result, and the moved folder is then listed like
  // any other pack.
  EXPECT_EQ(installed, 7);
  EXPECT_EQ(pack_folder_ids(packs(), kind().is_valid_id),
            std::vector<std::string>{GetParam().valid_id});
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackFolderTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.folder->folder_name);
                         });

}  // namespace
}  // namespace tessary
