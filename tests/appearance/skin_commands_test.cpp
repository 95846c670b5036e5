/*
 * Tests the skin commands against a temporary Skins folder that each fixture selects through
 * TESSARY_SKINS_DIR. It covers listing order, which folders are skipped, the language rule for
 * built-in names, the list JSON, deletion, artwork data URLs and the order of sources for the
 * skins folder. The last test changes process-wide state: environment variables and a once-only
 * recorded app data folder. For that reason it runs in a fresh process.
 */
#include "appearance/skin_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/recorded_app_data_dir.h"
#include "appearance/skin_fixture.h"
#include "appearance/skins_dir.h"
#include "common/base64.h"
#include "support/file_text.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::skin_manifest;
using test::write_skin_folder;

std::vector<std::string> ids(const std::vector<SkinInfo>& skins) {
  std::vector<std::string> out;
  for (const SkinInfo& skin : skins) out.push_back(skin.id);
  return out;
}

// scoped_ is declared after dir_ because its initialiser reads dir_ and members are constructed in
// declaration order. It is also destroyed first, which unsets the variable before the folder goes
// away.
class SkinCommands : public ::testing::Test {
 protected:
  fs::path skins() const { return dir_ / "Skins"; }
  void install(std::string_view id, std::string_view name) {
    write_skin_folder(skins() / std::string(id), skin_manifest(id, name));
  }
  TempDir dir_;
  test::ScopedSkinsDir scoped_{dir_ / "Skins"};
};

// The 7 entries are 3 built-ins plus 4 installed skins. Names sort by bytes, so "Alpha" < "Beta" <
// "beta" because ASCII capitals come before lower case.
TEST_F(SkinCommands, ListsBuiltinsThenInstalledByNameBytes) {
  install("skin-b", "beta");
  install("skin-a", "Beta");
  install("skin-c", "Alpha");
  install("skin-d", "beta");  // same name as skin-b: listing order kept
  auto listed = list_skins("en");
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[0].id, "tessary.classic");
  EXPECT_EQ(listed[1].id, "tessary.midnight");
  EXPECT_EQ(listed[2].id, "tessary.paper");
  std::vector<std::string> names;
  for (std::size_t i = 3; i < listed.size(); ++i) names.push_back(listed[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "beta", "beta"}));
}

// Only "ocean" survives. The other folders are skipped: a dot-prefixed work folder, an id with a
// capital, a 2-character id, a built-in id, a symlinked folder, a skin whose PNG fails the check,
// and a plain file.
TEST_F(SkinCommands, SkipsFoldersThatAreNotSkins) {
  install("ocean", "Ocean");
  write_skin_folder(skins() / ".install-0123456789abcdef0123456789abcdef", skin_manifest("dot"));
  write_skin_folder(skins() / "Caps", skin_manifest("Caps"));
  write_skin_folder(skins() / "ab", skin_manifest("ab"));
  write_skin_folder(skins() / "tessary.paper", skin_manifest("tessary.paper"));
  write_skin_folder(dir_ / "elsewhere" / "linked", skin_manifest("linked"));
  fs::create_directory_symlink(dir_ / "elsewhere" / "linked", skins() / "linked");
  write_skin_folder(skins() / "broken", skin_manifest("broken"), "not a png");
  write_file_text(skins() / "plain-file", "x");
  EXPECT_EQ(ids(list_skins("en")), (std::vector<std::string>{"tessary.classic", "tessary.midnight",
                                                             "tessary.paper", "ocean"}));
}

// Listing and asking for the directory both leave the missing folder uncreated.
TEST_F(SkinCommands, MissingFolderGivesTheBuiltins) {
  EXPECT_EQ(list_skins("zh-Hans").size(), 3u);
  EXPECT_FALSE(fs::exists(skins()));
  EXPECT_EQ(*skins_directory(), skins().string());
  EXPECT_FALSE(fs::exists(skins()));
}

// The cases are consistent with a case-sensitive "en" prefix choosing English. "EN", "e" and the
// empty string all get the Chinese name.
TEST_F(SkinCommands, BuiltinLanguageRuleAndJson) {
  struct Case {
    std::string language;
    std::string classic_name;
  };
  const Case cases[] = {
      {"en", "Classic Slate"}, {"en-GB", "Classic Slate"}, {"english", "Classic Slate"},
      {"zh-Hans", "经典蓝灰"}, {"EN", "经典蓝灰"},         {"e", "经典蓝灰"},
      {"", "经典蓝灰"}};
  for (const Case& c : cases)
    EXPECT_EQ(list_skins(c.language)[0].name, c.classic_name) << c.language;

  const std::string json = skin_list_json(list_skins("en"));
  EXPECT_TRUE(json.starts_with(
      R"([{"id":"tessary.classic","name":"Classic Slate","description":"Tessary's classic slate palette; follows your light/dark setting.","appearance":"","builtIn":true,"palette":{"windowBackground":"#EEF2F8",)"));
  EXPECT_NE(json.find(R"("darkPalette":{"windowBackground":"#101827",)"), std::string::npos);
  // find equal to rfind means "darkPalette" occurs exactly once. Of the three built-ins in the
  // list, only classic carries a dark palette.
  EXPECT_EQ(json.find("darkPalette"), json.rfind("darkPalette"));
  EXPECT_NE(
      json.find(
          R"({"id":"tessary.paper","name":"Warm Paper","description":"Warm paper-white theme with amber accents and bee artwork.","appearance":"light","builtIn":true,"palette":{"windowBackground":"#FFF8E8",)"),
      std::string::npos);
  EXPECT_TRUE(json.ends_with(R"("teal":"#0F7F84"},"hasArtwork":true}])"));
}

// A built-in id and a malformed id share one refusal. An unknown id and a symlinked folder both
// count as absent. Removing "ocean" must not follow the link inside it, so keep.txt survives.
TEST_F(SkinCommands, DeleteSkin) {
  install("ocean", "Ocean");
  // A link inside the skin points out of it: removing the skin leaves the target alone.
  write_file_text(dir_ / "keep.txt", "kept");
  fs::create_symlink(dir_ / "keep.txt", skins() / "ocean" / "link");
  fs::create_directory_symlink(dir_.path(), skins() / "linked-dir");

  EXPECT_EQ(delete_skin("tessary.paper").error(), "这个皮肤不能删除。");
  EXPECT_EQ(delete_skin("../x").error(), "这个皮肤不能删除。");
  EXPECT_EQ(delete_skin("gone").error(), "这个自定义皮肤已不在本机。");
  EXPECT_EQ(delete_skin("linked-dir").error(), "这个自定义皮肤已不在本机。");
  ASSERT_TRUE(delete_skin("ocean"));
  EXPECT_FALSE(fs::exists(skins() / "ocean"));
  EXPECT_EQ(read_file_text(dir_ / "keep.txt"), "kept");
}

// skin_artwork returns a result holding an optional data URL. Each looped id still succeeds but
// yields no picture. The reasons are: a built-in, a name given instead of an id, a folder without
// sidebar.png, and a file of 4'194'305 bytes (4 MiB + 1) for "huge" (that is, one byte over 4
// MiB); "gone" does not exist.
TEST_F(SkinCommands, SkinArtwork) {
  install("ocean", "Ocean");
  fs::create_directories(skins() / "bare");
  fs::create_directories(skins() / "huge");
  write_file_text(skins() / "huge" / "sidebar.png", std::string(4'194'305, 'x'));
  EXPECT_EQ(*skin_artwork("ocean"), "data:image/png;base64," + base64_encode(test::sidebar_png()));
  for (const char* id : {"tessary.midnight", "Ocean", "bare", "huge", "gone"}) {
    auto artwork = skin_artwork(id);
    ASSERT_TRUE(artwork) << id;
    EXPECT_FALSE(*artwork) << id;
  }
}

// The order of the sources, from a start where no app data folder has been recorded yet.
void skins_dir_sources() {
  ::unsetenv("TESSARY_SKINS_DIR");
  ::unsetenv("APPDATA");
  // Without either variable, skins_dir and skin_artwork fail. list_skins still gives the 3
  // built-ins.
  EXPECT_EQ(skins_dir().error(), "找不到 APPDATA");
  EXPECT_EQ(skin_artwork("ocean").error(), "找不到 APPDATA");
  EXPECT_EQ(list_skins("en").size(), 3u);
  ::setenv("APPDATA", "/roaming", 1);
  EXPECT_EQ(*skins_dir(), fs::path("/roaming/Tessary/Skins"));
  record_app_data_dir("/data/app");
  // The second record is ignored; only the first call takes effect.
  record_app_data_dir("/data/other");  // set once: ignored
  EXPECT_EQ(*recorded_app_data_dir(), fs::path("/data/app"));
  EXPECT_EQ(*skins_dir(), fs::path("/data/app/Skins"));
  ::setenv("TESSARY_SKINS_DIR", "relative/skins", 1);
  // TESSARY_SKINS_DIR beats the recorded folder and is used as given, even when relative.
  EXPECT_EQ(*skins_dir(), fs::path("relative/skins"));
}

// Shows the priority: environment variable, then recorded folder, then APPDATA/Tessary/Skins.
TEST(SkinsDir, EnvironmentThenRecordedFolderThenAppData) {
  expect_in_fresh_process(skins_dir_sources);
}

}  // namespace
}  // namespace tessary
