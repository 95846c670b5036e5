/*
 * Tests the rules a skin must meet before it is shown. Skin ids are checked for form and
 * reservation. Localized text is chosen by language tag. A manifest is read in both its object and
 * array forms. Reading a skin folder checks the files and sizes and gives one message per broken
 * rule. The SkinFolder fixture writes each case into its own folder named "ocean", so the folder
 * name matches the expected id unless a case changes the manifest's id.
 */
#include "appearance/skin_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include "appearance/skin_fixture.h"
#include "appearance/skin_id.h"
#include "appearance/skin_manifest.h"
#include "appearance/skin_text.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::skin_manifest;
using test::write_skin_folder;

// Shared by every case that is malformed JSON or breaks the required-field shape.
const std::string kInvalidManifest = "manifest.json 缺少必填字段或 JSON 格式无效。";
// Shared by every name and description rule: blank, too long, or a blank localized name.
const std::string kBadNames = "manifest.json 的皮肤名称或说明无效。";

// Replaces only the first occurrence. A missing pattern is flagged by EXPECT, but the text is
// returned unchanged so the remaining cases still run.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// From the cases: an id has 3 to 64 characters, starts with a lower-case letter or digit, and
// continues with lower case, digits, '.', '_' or '-'. A built-in id is still well formed;
// reservation is checked separately.
TEST(SkinId, ValidAndReservedIds) {
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {
      {"abc", true},
      {"a.b_c-9", true},
      {std::string(64, 'a'), true},
      {"9ab", true},
      {"tessary.paper", true},
      {"ab", false},
      {std::string(65, 'a'), false},
      {"-abc", false},
      {"_abc", false},
      {".abc", false},
      {"Abc", false},
      {"ab c", false},
      {"abé", false},
      {"abc/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_skin_id(c.id), c.valid) << c.id;
  EXPECT_EQ(builtin_skin_ids().size(), 3u);
  EXPECT_TRUE(is_builtin_skin_id("tessary.classic"));
  EXPECT_FALSE(is_builtin_skin_id("tessary.other"));
}

// Tag matching from the cases: an exact key wins, '_' counts as '-', and "zh-Hant" falls back to
// the primary "zh". Keys are case-sensitive, since "en-US" misses "en-us". An empty stored value
// such as "fr" is returned as is rather than replaced by the default.
TEST(LocalizedText, TagFormsAndFallback) {
  const LocalizedTexts texts{{"zh-Hans", "简体"}, {"zh", "中文"}, {"en-us", "US"}, {"fr", ""}};
  struct Case {
    std::string language;
    std::string shown;
  };
  const Case cases[] = {
      {"zh-Hans", "简体"}, {"zh_Hans", "简体"}, {"zh-Hant", "中文"}, {"en-US", "default"},
      {"en-us", "US"},     {"fr-CA", ""},       {"", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localized_text("default", texts, c.language), c.shown) << c.language;
  }
  EXPECT_EQ(localized_text("default", std::nullopt, "zh"), "default");
  EXPECT_EQ(localized_text("default", LocalizedTexts{}, ""), "default");
}

// In the array form, the fields go by position: format, version, id, name, description,
// localizedNames, then a null slot, appearance, artwork and colours. A null description stays
// absent.
TEST(SkinManifest, ArrayFormReadsLikeTheObject) {
  auto object = read_skin_manifest(skin_manifest("ocean"));
  ASSERT_TRUE(object);
  std::string colors = skin_manifest("ocean");
  // Keeps the text after "colors": (9 characters). pop_back then drops the manifest's closing
  // brace, leaving just the colours object.
  colors = colors.substr(colors.find("\"colors\":") + 9);
  colors.pop_back();
  auto array = read_skin_manifest(R"(["tessary-skin",1,"ocean","Ocean",null,{"en":"Sea"},null,)"
                                  R"("light","sidebar.png",)" +
                                  colors + "]");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->colors, object->colors);
  EXPECT_FALSE(array->description);
  EXPECT_EQ(array->localizedNames->at("en"), "Sea");
  // An array cut short after the id is refused.
  EXPECT_FALSE(read_skin_manifest(R"(["tessary-skin",1,"ocean"])"));
}

// One folder per case, each read with the expected id "ocean" in English.
class SkinFolder : public ::testing::Test {
 protected:
  // count_ gives each call a fresh caseN parent, so earlier files never linger.
  Result<SkinInfo> read(std::string_view manifest, std::string_view png = test::sidebar_png()) {
    const fs::path folder = dir_ / ("case" + std::to_string(++count_)) / "ocean";
    write_skin_folder(folder, manifest, png);
    return read_skin_folder(folder, "ocean", "en");
  }
  TempDir dir_;
  int count_ = 0;
};

TEST_F(SkinFolder, EachRuleRefusesWithItsMessage) {
  const std::string good = skin_manifest("ocean");
  struct Case {
    const char* what;
    std::string manifest;
    std::string message;
  };
  const Case cases[] = {
      {"empty", "", kInvalidManifest},
      {"text after the brace", good + "x", kInvalidManifest},
      {"byte-order mark", "\xEF\xBB\xBF" + good, kInvalidManifest},
      {"schemaVersion 1.0", replaced(good, "\"schemaVersion\":1", "\"schemaVersion\":1.0"),
       kInvalidManifest},
      {"schemaVersion \"1\"", replaced(good, "\"schemaVersion\":1", "\"schemaVersion\":\"1\""),
       kInvalidManifest},
      {"id twice", replaced(good, "{", R"({"id":"ocean",)"), kInvalidManifest},
      {"required null", replaced(good, "\"appearance\":\"light\"", "\"appearance\":null"),
       kInvalidManifest},
      {"required missing", replaced(good, "\"artwork\":\"sidebar.png\",", ""), kInvalidManifest},
      {"localized value a number", replaced(good, "{", R"({"localizedNames":{"en":1},)"),
       kInvalidManifest},
      {"deep nesting in a skipped key",
       replaced(good, "{", "{\"x\":" + repeat("[", 200) + repeat("]", 200) + ","),
       kInvalidManifest},
      {"wrong format and version",
       replaced(replaced(good, "tessary-skin", "other"), "\"schemaVersion\":1",
                "\"schemaVersion\":2"),
       "这不是 Tessary 皮肤包（format 必须是 tessary-skin）。"},
      {"version 2", replaced(good, "\"schemaVersion\":1", "\"schemaVersion\":2"),
       "此皮肤使用了不支持的格式版本。"},
      {"built-in id", replaced(good, "\"ocean\"", "\"tessary.classic\""),
       "皮肤 ID 无效或已保留给内置皮肤。"},
      {"id of another folder", replaced(good, "\"ocean\"", "\"other\""),
       "安装目录与清单中的皮肤 ID 不一致。"},
      {"blank name", replaced(good, "\"Ocean\"", "\"\\u3000 \""), kBadNames},
      {"61 characters", replaced(good, "\"Ocean\"", "\"" + repeat("海", 61) + "\""), kBadNames},
      {"blank localized name", replaced(good, "{", R"({"localizedNames":{"en":" "},)"), kBadNames},
      {"201-character description", replaced(good, "Blue water", repeat("d", 201)), kBadNames},
      {"Sidebar.png", replaced(good, "\"sidebar.png\"", "\"Sidebar.png\""),
       "artwork 字段必须是 sidebar.png。"},
      {"Dark", replaced(good, "\"light\"", "\"Dark\""), "appearance 字段必须是 light 或 dark。"},
      {"colour format", replaced(good, "\"teal\":\"#0F766E\"", "\"teal\":\"#0F766\""),
       "皮肤颜色 teal 必须使用 #RRGGBB 格式。"},
  };
  for (const Case& c : cases) {
    auto info = read(c.manifest);
    ASSERT_FALSE(info) << c.what;
    EXPECT_EQ(info.error(), c.message) << c.what;
  }
}

// 60 "海" pass while 61 fail, so names are limited by characters, not bytes (60 of them take 180
// bytes). Surrounding spaces, unknown nested keys and a null description are accepted.
TEST_F(SkinFolder, AcceptedEdgesAndTheSkinShown) {
  const std::string good = skin_manifest("ocean");
  const std::string sixty = replaced(good, "\"Ocean\"", "\"" + repeat("海", 60) + "\"");
  EXPECT_TRUE(read(sixty));
  EXPECT_TRUE(read(replaced(good, "\"Ocean\"", "\" O \"")));
  EXPECT_TRUE(read(replaced(good, "{", R"({"extra":{"a":[1,2,{"b":null}]},)")));
  EXPECT_TRUE(read(replaced(good, "\"description\":\"Blue water\"", "\"description\":null")));

  // English picks "Sea". An empty localized description is accepted and shown, unlike a blank
  // localized name.
  auto info = read(replaced(
      good, "{",
      R"({"localizedNames":{"en":"Sea","zh-Hans":"海"},"localizedDescriptions":{"en":""},)"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "Sea");
  EXPECT_EQ(info->description, "");
  std::string json;
  skin_info_json(*info, json);
  EXPECT_TRUE(json.starts_with(
      R"({"id":"ocean","name":"Sea","description":"","appearance":"light","builtIn":false,"palette":{"windowBackground":"#F5F7FB",)"));
  EXPECT_TRUE(json.ends_with(R"("teal":"#0F766E"},"hasArtwork":true})"));
  // An installed skin's JSON has builtIn false and no darkPalette.
  EXPECT_EQ(json.find("darkPalette"), std::string::npos);
}

TEST_F(SkinFolder, MissingOrOversizedFiles) {
  const fs::path folder = dir_ / "ocean";
  fs::create_directories(folder);
  EXPECT_EQ(read_skin_folder(folder, "ocean", "en").error(), "皮肤缺少 manifest.json。");
  write_file_text(folder / "manifest.json", skin_manifest("ocean"));
  EXPECT_EQ(read_skin_folder(folder, "ocean", "en").error(), "皮肤缺少 sidebar.png。");

  // Padded with JSON white space to exactly the limit, then one byte more.
  std::string manifest = skin_manifest("ocean");
  // Spaces are JSON white space, so the padded manifest stays valid at exactly kManifestLimit
  // bytes. One more byte is refused as too large.
  manifest += std::string(kManifestLimit - manifest.size(), ' ');
  EXPECT_TRUE(read(manifest));
  EXPECT_EQ(read(manifest + " ").error(), "皮肤必需文件缺失或过大。");

  const fs::path as_folder = dir_ / "folder" / "ocean";
  // A directory named manifest.json is refused with the missing-or-too-large message, not read.
  fs::create_directories(as_folder / "manifest.json");
  write_file_text(as_folder / "sidebar.png", test::sidebar_png());
  EXPECT_EQ(read_skin_folder(as_folder, "ocean", "en").error(), "皮肤必需文件缺失或过大。");

  EXPECT_EQ(read(skin_manifest("ocean"), "not a png").error(),
            "sidebar.png 必须是 512×768、8 位 RGBA 透明 PNG。");
}

// With no expected id, the folder name ".install-0123" is not compared. The manifest's id names
// the skin. Under zh-Hans the plain description is shown because there are no localized
// descriptions.
TEST_F(SkinFolder, WithoutExpectedIdTheManifestNamesTheSkin) {
  const fs::path work = dir_ / ".install-0123";
  write_skin_folder(work, skin_manifest("ocean"));
  auto info = read_skin_folder(work, std::nullopt, "zh-Hans");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, "ocean");
  EXPECT_EQ(info->description, "Blue water");
}

}  // namespace
}  // namespace tessary
