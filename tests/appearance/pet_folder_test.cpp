/*
 * Tests the parts that read one installed pet: id rules, local references, sprite sheet header
 * checks, manifest parsing, folder and file checks, and how the pets folder is chosen. Header
 * cases come from the fixture's builders and are altered at fixed byte offsets. Error messages are
 * compared exactly, and the constants below are shared by several cases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/recorded_app_data_dir.h"
#include "appearance/pet_file.h"
#include "appearance/pet_fixture.h"
#include "appearance/pet_folder.h"
#include "appearance/pet_id.h"
#include "appearance/pet_manifest.h"
#include "appearance/pet_sprite_sheet.h"
#include "appearance/pets_dir.h"
#include "support/file_text.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::PetJson;

// The same message covers a bad id, name or sheet path, and the built-in id.
const std::string kBadValues =
    "pet.json 的 id、名称或精灵图路径无效；内置小蜜蜂的 ID 不可用于自定义宠物。";
const std::string kNotWebp = "spritesheet.webp 不是有效的 WebP 文件。";
const std::string kUnsupported = "spritesheet.webp 使用了不支持的 WebP 编码。";
const std::string kBadGrid = "精灵图必须是 8 列 x 9 行、不超过 4096px 的 WebP。";

// Ids may hold up to 128 x's, inner dots, spaces and non-ASCII text. An id is refused when it is
// empty, starts with a dot, or contains a slash, a backslash, NUL, or a C0 or C1 control
// character.
TEST(PetId, Rules) {
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"otter", true},
      {"Otter Pup 2.0", true},
      {"水獭", true},
      {"a..b", true},
      {std::string(128, 'x'), true},
      {std::string(129, 'x'), false},
      {"", false},
      {".", false},
      {"..", false},
      {".x", false},
      {".install-0123", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"tab\there", false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},   // U+0085
      {"nbsp\xc2\xa0", true},  // U+00A0 is not a control character
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_pet_id(c.id), c.valid) << c.id;
}

TEST(PetId, LocalReferences) {
  // Only the exact lowercase "local:" prefix is stripped. Later colons stay in the id, and an
  // invalid id gives nothing.
  EXPECT_EQ(local_pet_id("local:otter"), "otter");
  EXPECT_EQ(local_pet_id("local:a:b"), "a:b");
  EXPECT_FALSE(local_pet_id("local:.install-ab"));
  EXPECT_FALSE(local_pet_id("local:"));
  EXPECT_FALSE(local_pet_id("builtin:tessary-honey-bee"));
  EXPECT_FALSE(local_pet_id("Local:otter"));
  EXPECT_FALSE(local_pet_id("otter"));
}

TEST(PetSpriteSheet, Headers) {
  using test::webp_extended;
  using test::webp_lossless;
  using test::webp_lossy;
  std::string bad_signature = webp_lossless(1536, 1728);
  // Byte 20 is the first byte of the chunk data, the lossless signature.
  bad_signature[20] = 0x2E;
  std::string bad_start_code = webp_lossy(1536, 1728);
  // Byte 24 lies within the fixed bytes that come before the lossy width.
  bad_start_code[24] = 0x02;
  std::string not_vp8 = webp_lossless(1536, 1728);
  // Bytes 12 to 15 hold the chunk tag, so this line turns it into "VP9L" and the next edit turns
  // it into "VP8Z".
  not_vp8[14] = '9';
  std::string other_kind = webp_lossless(1536, 1728);
  other_kind[15] = 'Z';
  std::string not_riff = webp_lossless(1536, 1728);
  not_riff[0] = 'X';
  // Scale bits above the 14-bit sizes of a lossy frame are ignored.
  std::string scaled = webp_lossy(1536, 1728);
  // Byte 27 is the high byte of the width: 1536 is 0x0600, so it becomes 0xC6 while the 14-bit
  // width stays 1536.
  scaled[27] = static_cast<char>(scaled[27] | 0xC0);
  // Frames are width / 8 by height / 9, so 4096 x 4095 gives 512 x 455. 4104 divides by 8 but is
  // over 4096, 1540 and 1730 do not divide, and a width of 0 yields no frame. Under 20 bytes, or a
  // start other than RIFF, is not WebP at all. A known container that is cut short or altered is
  // an unsupported encoding.
  const struct {
    const char* what;
    std::string bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string error;
  } cases[] = {
      {"lossless sheet", webp_lossless(1536, 1728), 192, 192, ""},
      {"extended at the limits", webp_extended(4096, 4095), 512, 455, ""},
      {"lossy", webp_lossy(1536, 1728), 192, 192, ""},
      {"lossy scale bits", scaled, 192, 192, ""},
      {"smallest grid", webp_lossless(8, 9), 1, 1, ""},
      {"width 4104", webp_lossless(4104, 1728), 0, 0, kBadGrid},
      {"height 4104", webp_extended(1536, 4104), 0, 0, kBadGrid},
      {"width 1540", webp_lossless(1540, 1728), 0, 0, kBadGrid},
      {"height 1730", webp_lossless(1536, 1730), 0, 0, kBadGrid},
      {"width 0", webp_lossy(0, 1728), 0, 0, kBadGrid},
      {"19 bytes", webp_lossless(1536, 1728).substr(0, 19), 0, 0, kNotWebp},
      {"not RIFF", not_riff, 0, 0, kNotWebp},
      {"29-byte lossy", webp_lossy(1536, 1728, 29), 0, 0, kUnsupported},
      {"24-byte lossless", webp_lossless(1536, 1728).substr(0, 24), 0, 0, kUnsupported},
      {"29-byte extended", webp_extended(1536, 1728).substr(0, 29), 0, 0, kUnsupported},
      {"lossless signature", bad_signature, 0, 0, kUnsupported},
      {"lossy start code", bad_start_code, 0, 0, kUnsupported},
      {"not VP8", not_vp8, 0, 0, kUnsupported},
      {"other chunk kind", other_kind, 0, 0, kUnsupported},
  };
  for (const auto& c : cases) {
    auto frame = check_sprite_sheet(c.bytes);
    if (c.error.empty()) {
      ASSERT_TRUE(frame) << c.what << ": " << frame.error();
      EXPECT_EQ(frame->width, c.width) << c.what;
      EXPECT_EQ(frame->height, c.height) << c.what;
    } else {
      ASSERT_FALSE(frame) << c.what;
      EXPECT_EQ(frame.error(), c.error) << c.what;
    }
  }
}

TEST(PetManifest, Shapes) {
  const std::string five = R"("tessary-pet","otter","Otter","Swims","spritesheet.webp")";
  // The array form is the five strings in order, plus an optional sixth creator that is a string
  // or null.
  auto array = read_pet_manifest("[" + five + "]");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->displayName, "Otter");
  EXPECT_FALSE(array->creator);
  auto with_creator = read_pet_manifest("[" + five + R"(,"Ana"])");
  ASSERT_TRUE(with_creator);
  EXPECT_EQ(with_creator->creator, "Ana");
  EXPECT_TRUE(read_pet_manifest("[" + five + ",null]"));

  PetJson no_creator;
  no_creator.creator.clear();
  EXPECT_TRUE(read_pet_manifest(test::pet_json(no_creator)));
  // Extra keys are ignored, even nested ones. "Format" differs in case from "format", so it counts
  // as extra.
  auto extra =
      read_pet_manifest(R"({"Format":1,"x":[{"y":null}],)" + test::pet_json("otter").substr(1));
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(extra->format, "tessary-pet");

  std::string deep_ok = test::pet_json("otter");
  // The 126 arrays inside the top object make 127 levels, the most accepted. The next text adds
  // one more level and must fail.
  deep_ok.insert(1, R"("deep":)" + std::string(126, '[') + std::string(126, ']') + ",");
  EXPECT_TRUE(read_pet_manifest(deep_ok));  // 127 levels with the top object
  std::string deep = test::pet_json("otter");
  deep.insert(1, R"("deep":)" + std::string(127, '[') + std::string(127, ']') + ",");

  // Refused inputs: blank text, a byte order mark, trailing text or a second value, a repeated
  // "id" key, a missing or null required field, wrong value types, four or seven array items, a
  // trailing comma, a top value that is neither object nor array, and invalid UTF-8.
  const std::string malformed[] = {
      "",
      "   ",
      "\xEF\xBB\xBF" + test::pet_json("otter"),
      test::pet_json("otter") + " x",
      test::pet_json("otter") + "{}",
      R"({"id":"a",)" + test::pet_json("otter").substr(1),
      R"({"format":"tessary-pet","id":"otter","displayName":"Otter","description":"x"})",
      R"({"format":"tessary-pet","id":"otter","displayName":"Otter","description":null,)"
      R"("spritesheetPath":"spritesheet.webp"})",
      R"({"format":"tessary-pet","id":7,"displayName":"Otter","description":"x",)"
      R"("spritesheetPath":"spritesheet.webp"})",
      R"({"format":"tessary-pet","id":"otter","displayName":"Otter","description":"x",)"
      R"("spritesheetPath":"spritesheet.webp","creator":3})",
      "[" + five.substr(0, five.rfind(',')) + "]",
      "[" + five + R"(,"Ana","more"])",
      "[" + five + ",]",
      "\"otter\"",
      "{\"format\":\"\xff\"}",
      deep,
  };
  for (const std::string& text : malformed) EXPECT_FALSE(read_pet_manifest(text)) << text;
}

class PetFolder : public ::testing::Test {
 protected:
  // Writes a folder named name under the temporary directory, then reads it back with "local" as
  // the reference prefix and "Tessary" as the label.
  Result<PetInfo> read(std::string_view json, std::string_view name = "otter") {
    test::write_pet_folder(dir_ / name, json);
    return read_pet_folder(dir_.path(), "local", "Tessary", name);
  }
  TempDir dir_;
};

TEST_F(PetFolder, ReadsThePetAsThePagesSeeIt) {
  PetJson values;
  // In the C++ literal, \\t becomes the JSON escape \t, which decodes to a tab and is then
  // trimmed.
  values.id = "  otter\\t";  // JSON escapes: trimmed as white space
  values.displayName = "\\u3000Otter ";
  values.description = " Swims ";
  values.creator = "\"  Ana \"";
  auto pet = read(test::pet_json(values));
  ASSERT_TRUE(pet) << pet.error();
  EXPECT_EQ(pet->reference, "local:otter");
  EXPECT_EQ(pet->displayName, "Otter");
  EXPECT_EQ(pet->description, " Swims ");
  EXPECT_EQ(pet->creator, "Ana");
  EXPECT_EQ(pet->sourceLabel, "Tessary");
  EXPECT_EQ(pet->frameWidth, 192u);
  EXPECT_EQ(pet->frameHeight, 192u);
  EXPECT_FALSE(pet->builtIn);
  EXPECT_TRUE(pet->canDelete);
  std::string json;
  pet_info_json(*pet, json);
  EXPECT_EQ(json, R"({"reference":"local:otter","displayName":"Otter","description":" Swims ",)"
                  R"("creator":"Ana","sourceLabel":"Tessary","frameWidth":192,"frameHeight":192,)"
                  R"("builtIn":false,"canDelete":true})");
}

TEST_F(PetFolder, ManifestValues) {
  const std::string name80(80, 'n');
  const std::string wide80 = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "名";
    return s;
  }();
  const auto with = [](auto edit) {
    PetJson values;
    edit(values);
    return test::pet_json(values);
  };
  // 80 CJK characters are 240 UTF-8 bytes, so the name limit counts characters, not bytes. A
  // leading space that takes the name to 81 is refused, so length is measured before trimming.
  const struct {
    const char* what;
    std::string json;
    std::string error;  // empty: accepted
  } cases[] = {
      {"80 characters", with([&](PetJson& v) { v.displayName = name80; }), ""},
      {"80 wide characters", with([&](PetJson& v) { v.displayName = wide80; }), ""},
      {"81 as written", with([&](PetJson& v) { v.displayName = " " + name80; }), kBadValues},
      {"blank name", with([](PetJson& v) { v.displayName = " \\t\\u2003"; }), kBadValues},
      {"500-character description", with([](PetJson& v) { v.description = std::string(500, 'd'); }),
       ""},
      {"501-character description", with([](PetJson& v) { v.description = std::string(501, 'd'); }),
       kBadValues},
      {"creator of spaces", with([](PetJson& v) { v.creator = "\"   \""; }), ""},
      {"creator absent", with([](PetJson& v) { v.creator.clear(); }), ""},
      {"built-in id", with([](PetJson& v) { v.id = "tessary-honey-bee"; }), kBadValues},
      {"dot id", with([](PetJson& v) { v.id = ".otter"; }), kBadValues},
      {"sheet path case", with([](PetJson& v) { v.spritesheetPath = "Spritesheet.webp"; }),
       kBadValues},
      {"sheet path spaces", with([](PetJson& v) { v.spritesheetPath = " spritesheet.webp"; }),
       kBadValues},
      {"format", with([](PetJson& v) { v.format = "Tessary-pet"; }),
       "这不是 Tessary 宠物包（format 必须是 tessary-pet）。"},
      {"other id", with([](PetJson& v) { v.id = "seal"; }), "pet.json 的 id 与目录名不一致。"},
      {"malformed", "{}", "pet.json 格式无效。"},
  };
  for (const auto& c : cases) {
    auto pet = read(c.json);
    if (c.error.empty()) {
      EXPECT_TRUE(pet) << c.what << ": " << pet.error();
      if (pet) {
        // Each accepted case ends with an empty creator: from the default null, from an absent
        // key, or from spaces trimmed to nothing.
        EXPECT_EQ(pet->creator, "") << c.what;
      }
    } else {
      ASSERT_FALSE(pet) << c.what;
      EXPECT_EQ(pet.error(), c.error) << c.what;
    }
  }
}

TEST_F(PetFolder, FilesAndFolders) {
  // No folder named otter exists yet.
  EXPECT_EQ(read_pet_folder(dir_.path(), "local", "Tessary", "otter").error(), "宠物目录无效。");
  test::write_pet_folder(dir_ / "real", test::pet_json("linked"));
  // A linked pet folder is refused even though its target holds a valid pet.
  fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
  EXPECT_EQ(read_pet_folder(dir_.path(), "local", "Tessary", "linked").error(), "宠物目录无效。");

  fs::create_directories(dir_ / "otter");
  write_file_text(dir_ / "otter" / "spritesheet.webp", test::sprite_sheet());
  EXPECT_EQ(read_pet_folder(dir_.path(), "local", "Tessary", "otter").error(), "宠物文件不存在。");
  // A link in place of pet.json is refused with the same message as an oversized file.
  fs::create_symlink(dir_ / "real" / "pet.json", dir_ / "otter" / "pet.json");
  EXPECT_EQ(read_pet_folder(dir_.path(), "local", "Tessary", "otter").error(),
            "宠物文件无效或过大。");

  // 65,536 is the byte limit passed in. One byte over, a directory and a named pipe all fail.
  EXPECT_TRUE(check_pet_file(dir_ / "real" / "pet.json", 65'536));
  write_file_text(dir_ / "big", std::string(65'537, ' '));
  EXPECT_EQ(check_pet_file(dir_ / "big", 65'536).error(), "宠物文件无效或过大。");
  EXPECT_EQ(check_pet_file(dir_.path(), 65'536).error(), "宠物文件无效或过大。");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(check_pet_file(dir_ / "fifo", 65'536).error(), "宠物文件无效或过大。");

  test::write_pet_folder(dir_ / "seal", test::pet_json("seal"), test::webp_lossless(1540, 1728));
  // The manifest is valid here, so the failure comes from the 1540-wide sheet.
  EXPECT_EQ(read_pet_folder(dir_.path(), "local", "Tessary", "seal").error(), kBadGrid);

  // Without a folder id the base itself is read and the id is compared with nothing.
  auto work = read_pet_folder(dir_ / "real", "local", "Tessary", std::nullopt);
  ASSERT_TRUE(work) << work.error();
  // The reference comes from the manifest's id, "linked", not from the folder name "real".
  EXPECT_EQ(work->reference, "local:linked");
}

// The order of the sources, from a start where no app data folder has been recorded yet.
void pets_dir_sources() {
  ::unsetenv("TESSARY_PETS_DIR");
  ::unsetenv("APPDATA");
  // Both variables are unset here, so with no recorded folder there is nothing left to build a
  // path from.
  EXPECT_EQ(pets_dir().error(), "找不到 APPDATA");
  ::setenv("APPDATA", "/data", 1);
  EXPECT_EQ(pets_dir(), fs::path("/data/Tessary/Pets"));
  record_app_data_dir("/data/app");
  // A recorded app data folder wins over APPDATA. TESSARY_PETS_DIR wins over both and is returned
  // unchanged, even when relative.
  EXPECT_EQ(pets_dir(), fs::path("/data/app/Pets"));
  ::setenv("TESSARY_PETS_DIR", "relative/pets", 1);
  EXPECT_EQ(pets_dir(), fs::path("relative/pets"));
}

// Runs in a fresh process so that the recorded folder and the environment changes do not carry
// over into other tests.
TEST(PetsDir, Sources) { expect_in_fresh_process(pets_dir_sources); }

}  // namespace
}  // namespace tessary
