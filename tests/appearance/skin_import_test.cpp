/*
 * Tests import_skin on .tsskin ZIP packs written by the skin fixture. It covers a normal install
 * at the top level or in one wrapping folder, and hostile or malformed packs that must be refused
 * with their message. After a refusal the Skins folder must be left empty. It also covers the 64
 * KiB manifest limit, an entry that inflates far past its declared size under a capped address
 * space, and checks on the pack file itself. Each pack gets a new numbered file name.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sstream>

#include "appearance/skin_commands.h"
#include "appearance/skin_fixture.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test::PackEntry;
using test::sidebar_png;
using test::skin_manifest;

const std::string kUnsafePath = "皮肤包包含不安全路径。";
const std::string kUnsafeItem = "皮肤包包含不安全路径、链接或不支持的项目。";
const std::string kOnlyTwo = "皮肤包只能包含 manifest.json 和 sidebar.png。";
const std::string kTooLarge = "皮肤必需文件过大。";

// The first number in /proc/self/statm is the process's total size in pages. Multiplied by the
// page size, it gives the bytes of address space in use, a Linux-only source.
std::uint64_t address_space_in_use() {
  std::uint64_t pages = 0;
  std::istringstream(read_file_text("/proc/self/statm")) >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

class SkinImport : public ::testing::Test {
 protected:
  fs::path skins() const { return dir_ / "Skins"; }
  fs::path pack(const std::vector<PackEntry>& entries) {
    const fs::path path = dir_ / ("pack" + std::to_string(++count_) + ".tsskin");
    test::write_pack(path, entries);
    return path;
  }
  TempDir dir_;
  test::ScopedSkinsDir scoped_{dir_ / "Skins"};
  int count_ = 0;
};

// The wrapped pack lists sidebar.png before manifest.json, so entry order inside a pack does not
// matter.
TEST_F(SkinImport, InstallsAtTheTopOrInOneFolder) {
  auto top = import_skin(pack(test::valid_pack("ocean")), "en");
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(top->id, "ocean");
  EXPECT_EQ(test::folder_names(skins()), std::vector<std::string>{"ocean"});
  EXPECT_EQ(read_file_text(skins() / "ocean" / "sidebar.png"), sidebar_png());

  auto wrapped = import_skin(pack({{"skin/", "", std::nullopt},
                                   {"skin/sidebar.png", sidebar_png(), std::nullopt},
                                   {"skin/manifest.json", skin_manifest("river"), std::nullopt}}),
                             "en");
  ASSERT_TRUE(wrapped) << wrapped.error();
  EXPECT_EQ(test::folder_names(skins()), (std::vector<std::string>{"ocean", "river"}));

  // The same id again: refused after the pack's own checks, and the work folder is gone.
  auto again = import_skin(pack(test::valid_pack("ocean")), "en");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "ID 为“ocean”的皮肤已经安装，请先删除再导入替代版本。");
  EXPECT_EQ(test::folder_names(skins()), (std::vector<std::string>{"ocean", "river"}));
}

TEST_F(SkinImport, HostilePacksLeaveNoTrace) {
  const std::string manifest = skin_manifest("ocean");
  const std::string png = sidebar_png();
  // Octal 0120777 is the Unix symbolic-link type bits plus rwxrwxrwx. The entry's data
  // "/etc/passwd" is taken as the link's target.
  const std::uint32_t link = 0120777;
  struct Case {
    const char* what;
    std::vector<PackEntry> entries;
    std::string message;
  };
  // "../", "./" and an empty component give the path message. Absolute names, "~", backslashes and
  // links give the item message. manifest.json at the top and under skin/ collide as duplicates.
  // 4'194'305 bytes is 4 MiB + 1 for sidebar.png, and 6'291'457 is 6 MiB + 1 in total. The exact 6
  // MiB case gets past the total-size rule and fails on the file set, so the total limit is
  // inclusive and checked before the only-two rule.
  const Case cases[] = {
      {"climbing name",
       {{"../manifest.json", manifest, {}}, {"sidebar.png", png, {}}},
       kUnsafePath},
      {"absolute name", {{"/abs", manifest, {}}, {"sidebar.png", png, {}}}, kUnsafeItem},
      {"home name", {{"~x", manifest, {}}, {"sidebar.png", png, {}}}, kUnsafeItem},
      {"backslash", {{"a\\b", manifest, {}}, {"sidebar.png", png, {}}}, kUnsafeItem},
      {"symbolic link",
       {{"manifest.json", "/etc/passwd", link}, {"sidebar.png", png, {}}},
       kUnsafeItem},
      {"dot wrapping folder",
       {{".skin/manifest.json", manifest, {}}, {".skin/sidebar.png", png, {}}},
       "皮肤包包含不安全的包装目录。"},
      {"dot component", {{"./manifest.json", manifest, {}}, {"sidebar.png", png, {}}}, kUnsafePath},
      {"empty component",
       {{"skin//manifest.json", manifest, {}}, {"skin/sidebar.png", png, {}}},
       kUnsafePath},
      {"resource fork",
       {{"__MACOSX/._manifest.json", "x", {}},
        {"manifest.json", manifest, {}},
        {"sidebar.png", png, {}}},
       kOnlyTwo},
      {"three levels", {{"a/b/manifest.json", manifest, {}}, {"sidebar.png", png, {}}}, kOnlyTwo},
      {"two folders",
       {{"a/manifest.json", manifest, {}}, {"b/sidebar.png", png, {}}},
       "皮肤包包含不一致的目录结构。"},
      {"top and folder",
       {{"manifest.json", manifest, {}}, {"b/sidebar.png", png, {}}},
       "皮肤包包含不一致的目录结构。"},
      {"folder entries a/ and b/",
       {{"a/", "", {}},
        {"b/", "", {}},
        {"a/manifest.json", manifest, {}},
        {"b/sidebar.png", png, {}}},
       "皮肤包包含不一致的目录结构。"},
      {"duplicate file",
       {{"manifest.json", manifest, {}}, {"skin/manifest.json", manifest, {}}},
       "皮肤包包含重复文件。"},
      {"manifest only", {{"manifest.json", manifest, {}}}, kOnlyTwo},
      {"other file",
       {{"manifest.json", manifest, {}}, {"sidebar.png", png, {}}, {"x.txt", "", {}}},
       kOnlyTwo},
      {"sidebar over its limit",
       {{"manifest.json", manifest, {}}, {"sidebar.png", std::string(4'194'305, '\0'), {}}},
       kTooLarge},
      {"over 6 MiB in all",
       {{"manifest.json", manifest, {}},
        {"big.bin", std::string(6'291'457 - manifest.size(), '\0'), {}}},
       "皮肤解压后超过 6 MB 限制。"},
      {"6 MiB in all",
       {{"manifest.json", manifest, {}},
        {"big.bin", std::string(6'291'456 - manifest.size(), '\0'), {}}},
       kOnlyTwo},
      {"invalid skin inside",
       {{"manifest.json", "{}", {}}, {"sidebar.png", png, {}}},
       "manifest.json 缺少必填字段或 JSON 格式无效。"},
  };
  for (const Case& c : cases) {
    auto result = import_skin(pack(c.entries), "en");
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
    // Refused during screening: nothing written; refused on install: the work folder removed.
    EXPECT_TRUE(test::folder_names(skins()).empty()) << c.what;
  }
  // 17 folder entries and a bare 22-byte end-of-central-directory record with zero entries both
  // fail the entry count.
  std::vector<PackEntry> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back({"d" + std::to_string(i) + "/", "", {}});
  EXPECT_EQ(import_skin(pack(seventeen), "en").error(), "皮肤包内文件数量无效。");
  const fs::path empty = dir_ / "empty.zip";
  write_file_text(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(import_skin(empty, "en").error(), "皮肤包内文件数量无效。");
}

TEST_F(SkinImport, ManifestAtItsLimitPassesScreening) {
  std::string manifest = skin_manifest("ocean");
  // Newlines are JSON white space, filling the manifest to exactly 65'536 bytes, which passes. One
  // more byte is refused as too large.
  manifest += std::string(65'536 - manifest.size(), '\n');
  EXPECT_TRUE(import_skin(
      pack({{"manifest.json", manifest, {}}, {"sidebar.png", sidebar_png(), {}}}), "en"));
  auto over = import_skin(
      pack({{"manifest.json", manifest + "\n", {}}, {"sidebar.png", sidebar_png(), {}}}), "en");
  EXPECT_EQ(over.error(), kTooLarge);
}

// An entry that declares 1 KB and inflates to 100 MB is refused without holding it in memory.
TEST_F(SkinImport, EntryThatInflatesPastItsDeclarationIsRefused) {
  const fs::path path = pack({{"manifest.json", skin_manifest("ocean"), {}},
                              {"sidebar.png", std::string(100'000'000, '\0'), {}}});
  // The central and local headers now claim 1024 bytes for an entry that inflates to 100'000'000.
  test::patch_declared_size(path, "sidebar.png", 1024);
  // Room for the reading buffers, far less than the inflated entry.
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  const rlimit saved = limit;
  // The cap is the current usage plus 48 MiB (48 << 20). That is room for the reading buffers but
  // far below 100 MB, so holding the inflated entry would fail to allocate.
  limit.rlim_cur = address_space_in_use() + (48ull << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  auto result = import_skin(path, "en");
  // The limit is restored before the assertions, so gtest and later tests run without the cap.
  setrlimit(RLIMIT_AS, &saved);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kTooLarge);
  EXPECT_TRUE(test::folder_names(skins()).empty());
}

TEST_F(SkinImport, PackFileChecks) {
  const fs::path exact = dir_ / "exact.tsskin";
  // Exactly 8 MiB (8'388'608) passes the size check and fails as not a ZIP. 8 MiB + 1 and a
  // directory both get the size-or-not-a-file message, while a missing file gets the not-a-ZIP
  // one.
  write_file_text(exact, std::string(8'388'608, 'x'));
  EXPECT_EQ(import_skin(exact, "en").error(), "所选文件不是有效的 .tsskin ZIP 皮肤包。");
  const fs::path over = dir_ / "over.tsskin";
  write_file_text(over, std::string(8'388'609, 'x'));
  EXPECT_EQ(import_skin(over, "en").error(), "皮肤包超过 8 MB 限制或不是普通文件。");
  EXPECT_EQ(import_skin(dir_.path(), "en").error(), "皮肤包超过 8 MB 限制或不是普通文件。");
  EXPECT_EQ(import_skin(dir_ / "missing.zip", "en").error(),
            "所选文件不是有效的 .tsskin ZIP 皮肤包。");
  const fs::path locked = pack(test::valid_pack("ocean"));
  fs::permissions(locked, fs::perms::none);
  // Root ignores file permissions, so the unreadable-pack case only runs for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(import_skin(locked, "en").error(), "无法读取皮肤包。");
  }
  // None of these refusals creates the Skins folder.
  EXPECT_FALSE(fs::exists(skins()));
}

}  // namespace
}  // namespace tessary
