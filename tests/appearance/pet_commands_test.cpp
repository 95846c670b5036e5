/*
 * Checks the pet commands that list, look up, configure and delete pets, run against a temporary
 * Pets folder. The fixture points TESSARY_PETS_DIR at that folder for the life of each test.
 * install() writes a manifest and a sheet into Pets/<id>, and it creates Pets on first use.
 * Listings begin with the built-in bee. JSON results are compared as whole strings, so key order
 * and number formatting are part of what is tested.
 */
#include <gtest/gtest.h>

#include "appearance/pet_commands.h"
#include "appearance/pet_config.h"
#include "appearance/pet_fixture.h"
#include "settings/settings.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, so dir_ exists before scoped_ reads its path. They are
// destroyed in reverse, so the variable is unset before the temporary folder is removed.
class PetCommands : public ::testing::Test {
 protected:
  fs::path pets() const { return dir_ / "Pets"; }
  // The folder name and the manifest id are the same value, so the folder reads as a valid pet
  // unless its sheet fails. The default sheet is the fixture's valid 1536 x 1728 one.
  void install(std::string_view id, std::string_view name,
               std::string_view sheet = test::sprite_sheet()) {
    test::write_pet_folder(pets() / id, test::pet_json(id, name), sheet);
  }
  static std::vector<std::string> references(const std::vector<PetInfo>& pets) {
    std::vector<std::string> out;
    for (const PetInfo& pet : pets) out.push_back(pet.reference);
    return out;
  }
  TempDir dir_;
  test::ScopedPetsDir scoped_{dir_ / "Pets"};
};

// Nothing has been installed, so the Pets folder does not exist yet, and the listing must still
// succeed with the bee alone.
TEST_F(PetCommands, ListWithoutPetsFolderHoldsTheBee) {
  const auto pets = all_pet_infos();
  ASSERT_EQ(pets.size(), 1u);
  EXPECT_EQ(pet_list_json(pets),
            R"([{"reference":"builtin:tessary-honey-bee","displayName":"Tessary 小蜜蜂",)"
            R"("description":"由现有 logo 分离出的蜜蜂，翅膀持续轻轻煽动。","creator":"Tessary",)"
            R"("sourceLabel":"Tessary 内置","frameWidth":192,"frameHeight":192,)"
            R"("builtIn":true,"canDelete":false}])");
}

TEST_F(PetCommands, ListSortsInstalledPetsByNameBytesAndSkipsBrokenOnes) {
  // Byte order puts "Zebra" (0x5A) before "apple" (0x61), and "Émile" (UTF-8 lead byte 0xC3) after
  // both. The expected order is therefore a, then b and c, then d.
  install("b", "apple");
  install("a", "Zebra");
  install("c", "apple");
  install("d", "Émile");
  // Each of these must be left out. A sheet 1540 wide does not split into 8 columns, a dot folder
  // is hidden, one manifest id differs from its folder, a link repeats a pet already listed, and a
  // plain file is not a folder.
  install("broken", "Broken", test::webp_lossless(1540, 1728));
  test::write_pet_folder(pets() / ".hidden", test::pet_json(".hidden", "Hidden"));
  test::write_pet_folder(pets() / "mismatch", test::pet_json("other", "Other"));
  fs::create_directory_symlink(pets() / "a", pets() / "link");
  write_file_text(pets() / "file", "x");
  const auto listed = references(all_pet_infos());
  // Stable among equal names: "b" and "c" keep the listing's order.
  const auto b = std::ranges::find(listed, "local:b");
  const auto c = std::ranges::find(listed, "local:c");
  ASSERT_NE(b, listed.end());
  ASSERT_NE(c, listed.end());
  std::vector<std::string> expected{"builtin:tessary-honey-bee", "local:a"};
  if (b < c) {
    expected.insert(expected.end(), {"local:b", "local:c"});
  } else {
    expected.insert(expected.end(), {"local:c", "local:b"});
  }
  expected.push_back("local:d");
  EXPECT_EQ(listed, expected);

  EXPECT_EQ(find_pet_info("local:d")->displayName, "Émile");
  EXPECT_FALSE(find_pet_info("local:broken"));
  // References are matched exactly, so a change of letter case finds nothing.
  EXPECT_FALSE(find_pet_info("local:D"));
  EXPECT_EQ(first_pet_info(all_pet_infos()).reference, "builtin:tessary-honey-bee");
}

TEST_F(PetCommands, ConfigFallsBackToTheBee) {
  // An 800 x 900 sheet gives frames of 800 / 8 = 100 by 900 / 9 = 100.
  install("otter", "Otter", test::webp_lossless(800, 900));
  Settings settings;
  settings.language = "en";
  settings.petSize = "large";
  settings.petClickCapture = false;
  settings.petReference = "local:otter";
  PetConfig config = pet_config_from(settings);
  EXPECT_EQ(config.reference, "local:otter");
  EXPECT_EQ(config.size, 128u);
  EXPECT_EQ(config.frameWidth, 100u);
  EXPECT_EQ(config.frameHeight, 100u);
  ASSERT_TRUE(config.spritesheet);
  EXPECT_TRUE(config.spritesheet->starts_with("data:image/webp;base64,UklGR"));
  EXPECT_TRUE(config.english);
  EXPECT_FALSE(config.clickCapture);

  // A default Settings that falls back gives the bee at 96 px, no sheet data, English off and
  // click capture on.
  const std::string bee =
      R"({"reference":"builtin:tessary-honey-bee","size":96,"spritesheet":null,)"
      R"("frameWidth":192,"frameHeight":192,"english":false,"clickCapture":true})";
  for (const char* reference : {"", "local:seal", "builtin:other", "nonsense", "local:.otter"}) {
    Settings fallback;
    fallback.petReference = reference;
    EXPECT_EQ(pet_config_json(pet_config_from(fallback)), bee) << reference;
  }
  // Only the exact value "en" turns English on.
  for (const char* language : {"system", "zh-Hans", "en-US", "EN", ""}) {
    Settings other;
    other.language = language;
    EXPECT_FALSE(pet_config_from(other).english) << language;
  }
  EXPECT_EQ(pet_size_px("small"), 72u);
  EXPECT_EQ(pet_size_px("medium"), 96u);
  // Size names are case-sensitive, so any value other than "small" or "large" gets 96 px.
  EXPECT_EQ(pet_size_px("Large"), 96u);
  EXPECT_EQ(pet_size_px(""), 96u);
}

TEST_F(PetCommands, DeleteMessages) {
  install("otter", "Otter");
  fs::create_directories(pets() / ".install-0123456789abcdef0123456789abcdef");
  fs::create_directory_symlink(pets() / "otter", pets() / "linked");
  const struct {
    const char* reference;
    const char* error;
  } cases[] = {
      {"otter", "这个宠物不能删除。"},
      {"builtin:tessary-honey-bee", "只有本机导入的宠物可以删除。"},
      {"Local:otter", "只有本机导入的宠物可以删除。"},
      {"local:", "只有本机导入的宠物可以删除。"},
      {"local:../otter", "只有本机导入的宠物可以删除。"},
      {"local:.install-0123456789abcdef0123456789abcdef", "只有本机导入的宠物可以删除。"},
      {"local:seal", "这个宠物已不在本机。"},
      {"local:linked", "这个宠物已不在本机。"},
  };
  // Every reference below is refused before anything is removed. A bare id, a malformed or
  // non-local reference, and a missing or linked pet each get their own message.
  for (const auto& c : cases) {
    auto deleted = delete_pet(c.reference);
    ASSERT_FALSE(deleted) << c.reference;
    EXPECT_EQ(deleted.error(), c.error) << c.reference;
  }
  // The .install- work folder is not a deletable pet, so it must survive every refused delete.
  EXPECT_TRUE(fs::exists(pets() / ".install-0123456789abcdef0123456789abcdef"));
  // A link inside the pet folder is removed, not followed.
  test::write_pet_folder(dir_ / "outside", "keep");
  fs::create_directory_symlink(dir_ / "outside", pets() / "otter" / "inner");
  ASSERT_TRUE(delete_pet("local:otter"));
  // symlink_status is used so that a leftover link named otter would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(pets() / "otter")));
  EXPECT_EQ(read_file_text(dir_ / "outside" / "pet.json"), "keep");
  EXPECT_EQ(pets_directory(), (dir_ / "Pets").string());
}

}  // namespace
}  // namespace tessary
