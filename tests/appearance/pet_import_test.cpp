/*
 * Tests importing .tspet packs, ZIP archives written by write_pack, into the Pets folder that the
 * fixture selects. It covers accepted layouts, each refusal message, pack and entry size limits,
 * entry read errors, and the pure name helpers. Each refused import must leave Pets without any
 * folder. break_crc and patch_declared_size edit a written archive in place to build damaged
 * packs.
 */
#include <gtest/gtest.h>

#include "appearance/pack_folder.h"
#include "appearance/pet_fixture.h"
#include "appearance/pet_import.h"
#include "appearance/pet_install.h"
#include "appearance/pet_pack.h"
#include "appearance/skin_fixture.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::PackEntry;
using test::pet_json;
using test::sprite_sheet;

const std::string kUnsafeItem = "宠物包包含不安全路径、链接或不支持的项目。";
const std::string kUnsafePath = "宠物包包含不安全路径。";
const std::string kOnlyTwo = "宠物包必须只包含 pet.json 和 spritesheet.webp。";
const std::string kSameLevel = "宠物包的文件必须位于同一层。";
const std::string kCount = "宠物包内容数量异常。";
const std::string kTooLarge = "宠物包中的文件过大。";
const std::string kUnreadable = "无法读取宠物包内容。";
const std::string kNotAPack = "所选文件不是有效的 .tspet 宠物包。";

// Reads 4 little-endian bytes starting at at.
std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Flips one bit of the CRC-32 recorded for the named entry, in its local header and in the central
// directory.
void break_crc(const fs::path& path, std::string_view name) {
  std::string bytes = read_file_text(path);
  int patched = 0;
  // A local file header holds its name at offset 30 and its CRC at 14. A central directory header
  // holds its name at 46 and its CRC at 16. The loop bound keeps both compares inside the buffer.
  for (std::size_t at = 0; at + 46 + name.size() <= bytes.size(); ++at) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, name.size(), name) == 0) {
      put_le32(bytes, at + 14, le32_at(bytes, at + 14) ^ 1);
      ++patched;
    } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 &&
               bytes.compare(at + 46, name.size(), name) == 0) {
      put_le32(bytes, at + 16, le32_at(bytes, at + 16) ^ 1);
      ++patched;
    }
  }
  // Exactly one match in each place is required, so the edit touches only the named entry.
  ASSERT_EQ(patched, 2) << name;
  write_file_text(path, bytes);
}

class PetImport : public ::testing::Test {
 protected:
  fs::path pets() const { return dir_ / "Pets"; }
  fs::path pack(const std::vector<PackEntry>& entries) {
    // Each call writes a new numbered file, so earlier packs in the same test stay as they were.
    const fs::path path = dir_ / ("pack" + std::to_string(++count_) + ".tspet");
    test::write_pack(path, entries);
    return path;
  }
  static std::vector<PackEntry> valid(std::string_view id, std::string_view folder = "") {
    const std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
    return {{prefix + "pet.json", pet_json(id), {}},
            {prefix + "spritesheet.webp", sprite_sheet(), {}}};
  }
  TempDir dir_;
  test::ScopedPetsDir scoped_{dir_ / "Pets"};
  int count_ = 0;
};

TEST_F(PetImport, InstallsEitherLayoutUnderTheManifestId) {
  auto top = import_pet(pack(valid("otter")));
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(top->reference, "local:otter");
  EXPECT_EQ(top->sourceLabel, "Tessary");
  EXPECT_TRUE(top->canDelete);
  EXPECT_EQ(read_file_text(pets() / "otter" / "spritesheet.webp"), sprite_sheet());

  // A pack wrapped in one folder installs as well. The folder's name plays no part, and the pet
  // lands in Pets/seal.
  auto wrapped = import_pet(pack(valid("seal", "Some Folder")));
  ASSERT_TRUE(wrapped) << wrapped.error();
  auto with_entry = valid("heron", "h");
  // Folder entries are tolerated, including a deeper one and a hidden one.
  with_entry.insert(with_entry.begin(), {"h/", "", {}});
  with_entry.push_back({"h/sub/", "", {}});
  with_entry.push_back({".hidden/", "", {}});
  auto entries = import_pet(pack(with_entry));
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(test::folder_names(pets()), (std::vector<std::string>{"heron", "otter", "seal"}));

  // The same id again: refused, the installed pet untouched, no work folder left.
  std::vector<PackEntry> again{{"pet.json", pet_json("otter", "Other"), {}},
                               {"spritesheet.webp", test::webp_image(8, 9), {}}};
  auto twice = import_pet(pack(again));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "同 ID 的宠物已经安装，请先删除再导入替代版本。");
  EXPECT_EQ(test::folder_names(pets()), (std::vector<std::string>{"heron", "otter", "seal"}));
  EXPECT_EQ(read_file_text(pets() / "otter" / "spritesheet.webp"), sprite_sheet());

  // A link of that name, even a broken one, counts as installed.
  fs::create_directory_symlink(dir_ / "nowhere", pets() / "crane");
  EXPECT_EQ(import_pet(pack(valid("crane"))).error(),
            "同 ID 的宠物已经安装，请先删除再导入替代版本。");
  EXPECT_EQ(test::folder_names(pets()),
            (std::vector<std::string>{"crane", "heron", "otter", "seal"}));
}

TEST_F(PetImport, RefusedPacksLeaveNoTrace) {
  const std::string json = pet_json("otter");
  const std::string sheet = sprite_sheet();
  // The Unix mode of a symbolic link with all permissions, given to an entry whose data is a path.
  const std::uint32_t link = 0120777;
  std::vector<PackEntry> nine;
  // Seven folder entries plus the two files make nine entries, which is refused.
  for (int i = 0; i < 7; ++i) nine.push_back({"d" + std::to_string(i) + "/", "", {}});
  nine.push_back({"pet.json", json, {}});
  nine.push_back({"spritesheet.webp", sheet, {}});
  // Each case expects the message of the first check it fails. pet.json may hold at most 65,536
  // bytes, and the sheet at most 10,485,760. A sheet that is only a header passes the grid check
  // but fails as a WebP file.
  const struct {
    const char* what;
    std::vector<PackEntry> entries;
    std::string message;
  } cases[] = {
      {"climbing", {{"../pet.json", json, {}}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"absolute", {{"/pet.json", json, {}}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"home", {{"~pet.json", json, {}}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"drive", {{"C:pet.json", json, {}}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"backslash", {{"a\\pet.json", json, {}}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"link", {{"pet.json", "/etc/passwd", link}, {"spritesheet.webp", sheet, {}}}, kUnsafeItem},
      {"folder then ..",
       {{"a/../pet.json", json, {}}, {"spritesheet.webp", sheet, {}}},
       kUnsafePath},
      {"empty part", {{"a//pet.json", json, {}}, {"a/spritesheet.webp", sheet, {}}}, kUnsafePath},
      {"three levels",
       {{"a/b/pet.json", json, {}}, {"a/b/spritesheet.webp", sheet, {}}},
       kUnsafePath},
      {"hidden wrapping folder",
       {{".pet/pet.json", json, {}}, {".pet/spritesheet.webp", sheet, {}}},
       "宠物包包含不安全的包装目录。"},
      {"hidden file",
       {{"pet.json", json, {}}, {"spritesheet.webp", sheet, {}}, {".DS_Store", "", {}}},
       kOnlyTwo},
      {"read-me in the folder",
       {{"p/pet.json", json, {}}, {"p/spritesheet.webp", sheet, {}}, {"p/README", "", {}}},
       kOnlyTwo},
      {"one file", {{"pet.json", json, {}}}, kOnlyTwo},
      {"top and folder", {{"pet.json", json, {}}, {"p/spritesheet.webp", sheet, {}}}, kSameLevel},
      {"two folders", {{"a/pet.json", json, {}}, {"b/spritesheet.webp", sheet, {}}}, kSameLevel},
      {"capitals", {{"PET.JSON", json, {}}, {"spritesheet.webp", sheet, {}}}, "缺少 pet.json。"},
      {"no sheet", {{"pet.json", json, {}}, {"sheet.webp", sheet, {}}}, "缺少 spritesheet.webp。"},
      {"nine entries", nine, kCount},
      {"pet.json of 65,537 bytes",
       {{"pet.json", json + std::string(65'537 - json.size(), ' '), {}},
        {"spritesheet.webp", sheet, {}}},
       kTooLarge},
      {"sheet over its limit",
       {{"pet.json", json, {}},
        {"spritesheet.webp", sheet + std::string(10'485'761 - sheet.size(), '\0'), {}}},
       kTooLarge},
      {"bad sheet header",
       {{"pet.json", json, {}}, {"spritesheet.webp", test::webp_lossless(1540, 1728), {}}},
       "精灵图必须是 8 列 x 9 行、不超过 4096px 的 WebP。"},
      {"lossy sheet that is only its header",
       {{"pet.json", json, {}}, {"spritesheet.webp", test::webp_lossy(1536, 1728), {}}},
       "spritesheet.webp 不是有效的 WebP 文件。"},
      {"lossless sheet that is only its header",
       {{"pet.json", json, {}}, {"spritesheet.webp", test::webp_lossless(1536, 1728), {}}},
       "spritesheet.webp 不是有效的 WebP 文件。"},
      {"sheet cut short",
       {{"pet.json", json, {}}, {"spritesheet.webp", sheet.substr(0, sheet.size() - 8), {}}},
       "spritesheet.webp 不是有效的 WebP 文件。"},
      {"dot id",
       {{"pet.json", pet_json(".otter"), {}}, {"spritesheet.webp", sheet, {}}},
       "pet.json 的 id、名称或精灵图路径无效；内置小蜜蜂的 ID 不可用于自定义宠物。"},
      {"built-in id",
       {{"pet.json", pet_json("tessary-honey-bee"), {}}, {"spritesheet.webp", sheet, {}}},
       "pet.json 的 id、名称或精灵图路径无效；内置小蜜蜂的 ID 不可用于自定义宠物。"},
      {"malformed pet.json",
       {{"pet.json", "{", {}}, {"spritesheet.webp", sheet, {}}},
       "pet.json 格式无效。"},
  };
  for (const auto& c : cases) {
    auto result = import_pet(pack(c.entries));
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
    // Refusals must also leave no .install- work folder behind.
    EXPECT_TRUE(test::folder_names(pets()).empty()) << c.what;
  }
  const fs::path empty = dir_ / "empty.zip";
  // Only an end-of-central-directory record with zero entries, 22 bytes long.
  write_file_text(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(import_pet(empty).error(), kCount);
  EXPECT_TRUE(test::folder_names(pets()).empty());
}

TEST_F(PetImport, PackFileLimits) {
  const fs::path exact = dir_ / "exact.tspet";
  // 12,582,912 bytes is 12 MiB, the largest pack the size check accepts, so this pack is refused
  // only because it is not a ZIP.
  write_file_text(exact, std::string(12'582'912, 'x'));
  EXPECT_EQ(import_pet(exact).error(), kNotAPack);
  const fs::path over = dir_ / "over.tspet";
  write_file_text(over, std::string(12'582'913, 'x'));
  EXPECT_EQ(import_pet(over).error(), "宠物包超过 12 MB 限制或不是普通文件。");
  // A directory gets the same message as a file over the limit.
  EXPECT_EQ(import_pet(dir_.path()).error(), "宠物包超过 12 MB 限制或不是普通文件。");
  EXPECT_EQ(import_pet(dir_ / "missing.tspet").error(), kNotAPack);
  // The pets folder is made first and stays.
  EXPECT_TRUE(fs::is_directory(pets()));

  const fs::path declared = pack(valid("otter"));
  // One byte over 12 MiB of declared content is refused from the declared sizes alone.
  test::patch_declared_size(declared, "spritesheet.webp", 12'582'913);
  EXPECT_EQ(import_pet(declared).error(), "宠物包展开后超过 12 MB 限制。");
}

TEST_F(PetImport, EntriesAreReadWithinTheirLimits) {
  const fs::path crc = pack(valid("otter"));
  break_crc(crc, "pet.json");
  EXPECT_EQ(import_pet(crc).error(), kUnreadable);

  // Declares a few bytes and inflates to 100 MB: stopped just past the limit.
  const fs::path bomb =
      pack({{"pet.json", pet_json("otter"), {}},
            {"spritesheet.webp", sprite_sheet() + std::string(100'000'000, '\0'), {}}});
  // The declared 64 bytes do not set the read bound. The inflated data is measured against the
  // sheet limit and refused as too large.
  test::patch_declared_size(bomb, "spritesheet.webp", 64);
  EXPECT_EQ(import_pet(bomb).error(), kTooLarge);

  // Declares more than it holds.
  const fs::path short_entry = pack(valid("otter"));
  // A declared size that does not match the stored data makes the entry unreadable, and nothing is
  // installed.
  test::patch_declared_size(short_entry, "pet.json", 100);
  EXPECT_EQ(import_pet(short_entry).error(), kUnreadable);
  EXPECT_TRUE(test::folder_names(pets()).empty());
}

TEST(PetPackNames, Helpers) {
  EXPECT_EQ(top_folder_of("a/b/c"), "a");
  EXPECT_FALSE(top_folder_of("pet.json"));
  const std::vector<PetPackFile> files{{"p/pet.json", 3}, {"spritesheet.webp", 5}};
  EXPECT_EQ(pack_top_folders(files), std::vector<std::string_view>{"p"});
  const auto names = pack_file_names(files);
  EXPECT_EQ(names, (std::vector<std::string_view>{"pet.json", "spritesheet.webp"}));
  EXPECT_EQ(find_pet_json_name(names), 0u);
  EXPECT_EQ(find_sprite_sheet_name(names), 1u);
  // The 36-character UUID loses its four hyphens and is lowercased to 32 hex digits, the same form
  // as the .install- work folders.
  EXPECT_EQ(install_folder_suffix("0F1E2D3C-4B5A-4697-8877-665544332211"),
            "0f1e2d3c4b5a46978877665544332211");
  EXPECT_EQ(temp_dir_error(std::make_error_code(std::errc::permission_denied)).error(),
            "无法创建临时目录：Permission denied");
  // An empty error code counts as success.
  EXPECT_TRUE(temp_dir_error({}));
}

}  // namespace
}  // namespace tessary
