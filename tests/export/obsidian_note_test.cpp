// Notes and pictures written into an Obsidian vault folder.
#include "export/obsidian_note.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Sets TZ for the scope and puts the old value back.
class ScopedTimeZone {
 public:
  // Calls tzset so the C time functions see the new zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was unset, so the destructor removes it instead of restoring it.
  std::optional<std::string> old_;
};

struct ObsidianNote : ::testing::Test {
  TempDir temp{"tessary-obsidian-note"};
  fs::path library = temp / "Library";
  fs::path vault = temp / "Vault";

  // Writes the file under library/media/i1 and returns the path relative to the library, as an
  // asset stores it.
  std::string media(std::string_view name, std::string_view content) {
    const fs::path folder = library / "media" / "i1";
    fs::create_directories(folder);
    write_file_text(folder / std::string(name), content);
    return "media/i1/" + std::string(name);
  }

  static Item item(std::string title, std::string_view created) {
    Item item;
    item.id = "i1";
    item.title = std::move(title);
    item.sourceName = "X";
    item.createdAt = *parse_rfc3339(created);
    item.status = ItemStatus::Ready;
    return item;
  }

  // directory_iterator throws if the stem's attachments folder does not exist.
  std::set<std::string> attachment_names(std::string_view stem) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(vault / "Tessary" / "attachments" / stem)) {
      names.insert(entry.path().filename());
    }
    return names;
  }
};

// The first time is late on the 4th in UTC but already the 5th in Shanghai. The second is 23:30
// UTC on the 4th. Both give 20250304 in every zone.
TEST_F(ObsidianNote, StemDateIsUtcWhateverTheTimeZone) {
  const Item late = item("Hello", "2025-03-04T23:30:00.5+00:00");
  const Item early_local = item("Hello", "2025-03-05T07:30:00+08:00");
  for (const char* zone : {"Asia/Shanghai", "America/Los_Angeles", "UTC"}) {
    ScopedTimeZone tz(zone);
    EXPECT_EQ(obsidian_note_stem(late), "20250304-Hello") << zone;
    EXPECT_EQ(obsidian_note_stem(early_local), "20250304-Hello") << zone;
  }
}

// Numbers count the assets that are not videos. a.JPEG is 01, the missing picture takes 02 but
// writes no file and no embed, the Live item copies only its still as 03, and the file with no
// extension becomes 04.jpg.
TEST_F(ObsidianNote, FailedCopyKeepsItsNumberAndVideosAreLeftOut) {
  Item note_item = item("A trip", "2025-03-04T05:06:07Z");
  note_item.assets = {
      {AssetKind::Image, media("a.JPEG", "one"), std::nullopt},
      {AssetKind::Video, media("v.mp4", "video"), std::nullopt},
      {AssetKind::Image, "media/i1/missing.png", std::nullopt},
      {AssetKind::Live, media("b.heic", "still"), media("b.mov", "motion")},
      {AssetKind::Image, media("noext", "raw"), std::nullopt},
  };
  // Not yet existing: the vault folder is made with the note folder.
  auto note = write_obsidian_note(note_item, library, vault);
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(*note, vault / "Tessary" / "20250304-A-trip.md");
  EXPECT_EQ(attachment_names("20250304-A-trip"),
            (std::set<std::string>{"01.jpeg", "03.heic", "04.jpg"}));
  const fs::path attachments = vault / "Tessary" / "attachments" / "20250304-A-trip";
  EXPECT_EQ(read_file_text(attachments / "03.heic"), "still");
  const std::string text = read_file_text(*note);
  EXPECT_TRUE(
      text.ends_with("# A trip\n\n"
                     "![[attachments/20250304-A-trip/01.jpeg]]\n\n"
                     "![[attachments/20250304-A-trip/03.heic]]\n\n"
                     "![[attachments/20250304-A-trip/04.jpg]]\n"))
      << text;
}

// With no picture copied there is no attachments folder. A blank title gives the stem "item" and
// the untitled heading.
TEST_F(ObsidianNote, VideoOnlyItemMakesNoAttachmentsFolder) {
  Item note_item = item("", "2025-03-04T05:06:07Z");
  note_item.assets = {{AssetKind::Video, media("v.mp4", "video"), std::nullopt}};
  auto note = write_obsidian_note(note_item, library, vault);
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(*note, vault / "Tessary" / "20250304-item.md");
  EXPECT_FALSE(fs::exists(vault / "Tessary" / "attachments"));
  EXPECT_TRUE(read_file_text(*note).ends_with("---\n\n# 未命名收藏\n"));
}

// The second write replaces the note at the same path and leaves no ".tmp" beside it.
TEST_F(ObsidianNote, SecondExportReplacesTheNote) {
  Item note_item = item("Same", "2025-03-04T05:06:07Z");
  note_item.text = "first";
  ASSERT_TRUE(write_obsidian_note(note_item, library, vault));
  note_item.text = "second";
  auto note = write_obsidian_note(note_item, library, vault);
  ASSERT_TRUE(note);
  EXPECT_TRUE(read_file_text(*note).ends_with("second\n"));
  EXPECT_FALSE(fs::exists(vault / "Tessary" / "20250304-Same.md.tmp"));
}

// With or without a picture to copy, the write fails. The error has a fixed prefix followed by the
// system's reason.
TEST_F(ObsidianNote, UnwritableVaultNamesTheCause) {
  // A file where the vault folder should be: no folder can be made below it.
  write_file_text(temp / "plain-file", "x");
  Item with_image = item("T", "2025-03-04T05:06:07Z");
  with_image.assets = {{AssetKind::Image, media("a.jpg", "one"), std::nullopt}};
  for (const Item& note_item : {item("T", "2025-03-04T05:06:07Z"), with_image}) {
    auto note = write_obsidian_note(note_item, library, temp / "plain-file" / "vault");
    ASSERT_FALSE(note);
    EXPECT_EQ(note.error(), "无法写入 Obsidian 库：Not a directory");
  }
}

}  // namespace
}  // namespace tessary
