// Reading an imported ZIP: which entries are kept and under what path, the limits, and damaged or
// hostile archives that must fail before anything is used.
#include "export/archive_files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zip.h>

#include "export/import_fixtures.h"
#include "support/file_text.h"
#include "support/peak_memory.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

std::string libzip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::vector<std::string> paths(const ArchiveFiles& files) {
  std::vector<std::string> out;
  for (const auto& [path, file] : files.files()) out.push_back(path);
  return out;
}

TEST(ArchiveEntryPath, ScreensNames) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"notes/a.md", "notes/a.md"},
      {"a\\b.md", "a/b.md"},
      {"A.MD", "A.MD"},
      {"a//b.md", "a//b.md"},
      {"folder/", std::nullopt},
      {"folder\\", std::nullopt},
      {"__MACOSX/x.md", std::nullopt},
      {"x/__MACOSX/y.md", "x/__MACOSX/y.md"},
      {".obsidian/app.json", std::nullopt},
      {"a/.hidden.md", std::nullopt},
      {"a/./b.md", std::nullopt},
      {"a/../b.md", std::nullopt},
      {"..\\up.md", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\\\server\\share\\x.md", std::nullopt},
      {"C:evil.md", std::nullopt},
      {"c:\\evil.md", std::nullopt},
      {std::string("a\0b.md", 6), std::nullopt},
      {"bad\xff.md", "bad\xef\xbf\xbd.md"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(archive_entry_path(name), expected) << name;
  }
}

TEST(ReadArchiveFiles, KeepsSafeEntriesAndTheLaterDuplicate) {
  auto files = read_archive_files(hostile_archive("names.zip"));
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(paths(*files), (std::vector<std::string>{"a/b.md", "dup.txt", "ok.md"}));
  EXPECT_EQ(files->find("dup.txt")->content, "two");
  EXPECT_EQ(files->find("a/b.md")->content, "backslash");
}

TEST(ReadArchiveFiles, FailsOnHostileArchives) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"too_many.zip", "压缩包内文件过多"},
      {"too_big.zip", "压缩包解压后过大"},
      {"big_note.zip", "压缩包内有笔记过大"},
      {"word_notes_16x9.zip", "压缩包内有笔记过大"},
      {"word_notes_40x7.zip", "压缩包内的笔记合计过大"},
      {"bad_crc.zip", libzip_text(ZIP_ER_CRC)},
      // Unknown methods fail even on an entry that would be skipped.
      {"method97.zip", libzip_text(ZIP_ER_COMPNOTSUPP)},
      {"method99.zip", "不是有效的 zip 压缩包"},
      {"encrypted.zip", libzip_text(ZIP_ER_NOPASSWD)},
      // An entry that inflates past its declared size, and one that holds less.
      {"bomb.zip", libzip_text(ZIP_ER_INCONS)},
      {"short.zip", libzip_text(ZIP_ER_INCONS)},
  };
  std::vector<std::string> names;
  for (const auto& [name, expected] : cases) names.push_back(name);
  make_hostile_archives(names);
  for (const auto& [name, expected] : cases) {
    auto files = read_archive_files(hostile_archive(name));
    ASSERT_FALSE(files) << name;
    EXPECT_EQ(files.error(), expected) << name;
  }
}

TEST(ReadArchiveFiles, ReadsABombNoFurtherThanItsDeclaredSize) {
  // 1,000 bytes declared, 100 MiB inside.
  const fs::path bomb = hostile_archive("bomb.zip");
  const long before = peak_resident_kib();
  EXPECT_FALSE(read_archive_files(bomb));
  EXPECT_LT(peak_resident_kib() - before, 16 * 1024);
}

TEST(ReadArchiveFiles, RefusesNotesPastTheirCapsBeforeReadingAny) {
  // A note declaring 8 MiB and one byte; 40 notes of 7 MiB, 280 MiB in all. Each inflates to
  // what it declares.
  make_hostile_archives({"big_note.zip", "word_notes_40x7.zip"});
  const long before = peak_resident_kib();
  auto big = read_archive_files(hostile_archive("big_note.zip"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), kNoteTooLarge);
  auto many = read_archive_files(hostile_archive("word_notes_40x7.zip"));
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error(), kNotesTooLarge);
  EXPECT_LT(peak_resident_kib() - before, 4 * 1024);

  // A note of exactly 8 MiB is taken; a larger picture is no note.
  auto at_limit = read_archive_files(hostile_archive("note_at_limit.zip"));
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(paths(*at_limit), (std::vector<std::string>{"a/b.jpg", "a/index.md"}));
  EXPECT_EQ(at_limit->find("a/index.md")->size, kMaxNoteBytes);
}

TEST(ReadArchiveFiles, NotesPastTheHeldBoundAreReadAgainWhenUsed) {
  TempDir temp("tessary-archive-files");
  // Notes at the largest size fill the held bound; the ones after them are read again.
  const std::size_t held = kHeldNoteBytes / kMaxNoteBytes;
  ZipEntries entries;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < held; ++i)
    texts.emplace_back(kMaxNoteBytes, static_cast<char>('a' + i));
  texts.emplace_back("past the bound");
  texts.emplace_back(kMaxNoteBytes, 'z');
  for (std::size_t i = 0; i < texts.size(); ++i) {
    entries.push_back({fmt::format("{:02}.md", i), texts[i]});
  }
  write_zip(temp / "a.zip", entries);
  auto files = read_archive_files(temp / "a.zip");
  ASSERT_TRUE(files) << files.error();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string path = fmt::format("{:02}.md", i);
    EXPECT_EQ(files->find(path)->content.has_value(), i < held) << path;
    auto text = files->take_note_text(path);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, texts[i]) << path;
    // Handed over: the file holds it no longer, and it is read again when asked for again.
    EXPECT_FALSE(files->find(path)->content) << path;
  }
  auto again = files->take_note_text("00.md");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, texts[0]);
}

TEST(ReadArchiveFiles, LimitsCountEveryEntryButOnlyKeptSizes) {
  // 500,000 entries pass; a hidden entry's size does not count, so 4 GiB declared in all passes
  // the limit (and the entry that only declares it then fails as inconsistent).
  auto many = read_archive_files(hostile_archive("many_ok.zip"));
  ASSERT_TRUE(many) << many.error();
  EXPECT_EQ(paths(*many), (std::vector<std::string>{"a.md"}));
  auto big = read_archive_files(hostile_archive("big_hidden.zip"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), libzip_text(ZIP_ER_INCONS));
}

// The program's own export of 100,000 items with two 70 KiB pictures each, 13 GiB in all (its
// pictures a sparse file's holes): past 4 GiB, and admitted, since it inflates no more than its
// size. Reading it through takes several seconds: run it with --gtest_also_run_disabled_tests.
TEST(ReadArchiveFiles, DISABLED_AdmitsTheExportOfAHundredThousandItemsWithPictures) {
  const fs::path zip = hostile_archive("export_100k_sparse.zip");
  auto files = read_archive_files(zip);
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(files->size(), 300'002u);
  std::uint64_t total = 0;
  for (const auto& [path, file] : files->files()) total += file.size;
  EXPECT_GT(total, kFreelyInflatedBytes * 3);
  fs::remove(zip);
}

TEST(ReadArchiveFiles, SkipsLinks) {
  auto files = read_archive_files(hostile_archive("symlink.zip"));
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(paths(*files), (std::vector<std::string>{"trip/day.md", "trip/real.jpg"}));
}

TEST(ReadArchiveFiles, FailsOnFilesThatAreNoArchive) {
  TempDir temp("tessary-archive-files");
  write_file_text(temp / "plain.zip", "not a zip at all");
  write_file_text(temp / "empty.zip", "");
  fs::create_directories(temp / "folder.zip");
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {temp / "missing.zip", "无法打开文件：No such file or directory"},
      {temp / "folder.zip", "无法打开文件：Is a directory"},
      {temp / "plain.zip", "不是有效的 zip 压缩包"},
      {temp / "empty.zip", "不是有效的 zip 压缩包"},
  };
  for (const auto& [path, expected] : cases) {
    auto files = read_archive_files(path);
    ASSERT_FALSE(files) << path;
    EXPECT_EQ(files.error(), expected) << path;
  }
}

TEST(ReadArchiveFiles, CopiesFilesNotHeldInMemory) {
  TempDir temp("tessary-archive-files");
  const std::string picture(300'000, 'p');
  write_zip(temp / "a.zip", {{"img/p.png", picture}, {"n.md", "note"}});
  auto files = read_archive_files(temp / "a.zip");
  ASSERT_TRUE(files) << files.error();
  EXPECT_FALSE(files->find("img/p.png")->content);
  EXPECT_EQ(files->find("n.md")->content, "note");
  ASSERT_TRUE(files->copy_to("img/p.png", temp / "out.png"));
  ASSERT_TRUE(files->copy_to("n.md", temp / "out.md"));
  EXPECT_EQ(read_file_text(temp / "out.png"), picture);
  EXPECT_EQ(read_file_text(temp / "out.md"), "note");
}

}  // namespace
}  // namespace tessary
