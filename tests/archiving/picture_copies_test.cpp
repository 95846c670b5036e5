// Copies of an item's pictures in the picture folder.
#include "archiving/picture_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/faulty_file_system.h"
#include "platform/file_system.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFileSystem;
using platform::FileOperation;
using platform::ScopedFileSystem;

// Each test gets its own fixture, so every test starts from a fresh temporary directory. The
// library root and the picture folder sit side by side in it. The picture folder is not created
// here, so the tests can see whether copy_item_images makes it itself.
struct PictureCopies : ::testing::Test {
  TempDir temp{"tessary-picture-copies"};
  fs::path library = temp / "Library";
  fs::path pictures = temp / "Pictures" / "Tessary";

  // A media file of the item, with its content, as an asset path.
  std::string media(std::string_view name, std::string_view content) {
    // The file is written under library/media/item-1, and its path is returned relative to the
    // library, which is the form assets hold. For example, media("01.jpg", "still") writes the
    // file and returns "media/item-1/01.jpg".
    const fs::path folder = library / "media" / "item-1";
    fs::create_directories(folder);
    write_file_text(folder / std::string(name), content);
    return "media/item-1/" + std::string(name);
  }

  // Every file in the picture folder with its content.
  std::map<std::string, std::string> copies() const {
    std::map<std::string, std::string> out;
    // A missing picture folder yields an empty map instead of an exception from
    // directory_iterator, so the failure tests can compare against nothing copied.
    if (!fs::exists(pictures)) return out;
    for (const auto& entry : fs::directory_iterator(pictures)) {
      // Copies are keyed by bare file name so expectations can be written as name-to-content maps.
      // The ordered map makes the comparison independent of directory order.
      out[entry.path().filename()] = read_file_text(entry.path());
    }
    return out;
  }
};

// The live asset gives only its still, and its motion file is not copied. The video takes no
// number, so the webp is the fourth asset but becomes 03. The colon and spaces of the title vanish
// into single hyphens.
TEST_F(PictureCopies, NonVideoAssetsAreNumberedByTheSlugOfTheTitle) {
  Item item;
  item.title = "My Trip: Day 1";
  item.assets = {
      {AssetKind::Live, media("01.jpg", "still"), media("01-live.mov", "motion")},
      {AssetKind::Image, media("02.png", "png"), std::nullopt},
      {AssetKind::Video, media("video.mp4", "video"), std::nullopt},
      {AssetKind::Image, media("03.webp", "webp"), std::nullopt},
  };
  copy_item_images(item, library, pictures);
  const std::map<std::string, std::string> expected = {
      {"My-Trip-Day-1-01.jpg", "still"},
      {"My-Trip-Day-1-02.png", "png"},
      {"My-Trip-Day-1-03.webp", "webp"},
  };
  EXPECT_EQ(copies(), expected);
}

TEST_F(PictureCopies, ExtensionComesFromTheAssetFileName) {
  struct Case {
    std::string file_name;
    std::string copy_name;
  };
  // Each copy holds its source file name as content, so a mismatch shows which source landed
  // where. The numbers follow list position, 01 to 06, and the empty title gives the prefix
  // "item". Only the last dot counts. A missing extension, or one that is not UTF-8, falls back to
  // jpg, while the empty extension after a trailing dot is kept.
  const Case cases[] = {
      {"a.JPEG", "item-01.JPEG"},  // no change of case
      {"b", "item-02.jpg"},        // no extension
      {".hidden", "item-03.jpg"},  // the only dot leads the name
      {"c.", "item-04."},          // an empty extension
      {"d.tar.gz", "item-05.gz"}, {std::string("e.\xFF"), "item-06.jpg"},  // not UTF-8
  };
  Item item;
  for (const Case& c : cases) {
    item.assets.push_back({AssetKind::Image, media(c.file_name, c.file_name), std::nullopt});
  }
  copy_item_images(item, library, pictures);
  std::map<std::string, std::string> expected;
  for (const Case& c : cases) expected[c.copy_name] = c.file_name;
  EXPECT_EQ(copies(), expected);
}

// Names already on disk are skipped by adding -2, -3 and so on. Picture 1 finds both "Cat-01.jpg"
// and "Cat-01-2.jpg" taken and lands on "Cat-01-3.jpg". Picture 3 meets no clash and keeps the
// plain name.
TEST_F(PictureCopies, ExistingFilesAreNeverReplaced) {
  fs::create_directories(pictures);
  write_file_text(pictures / "Cat-01.jpg", "earlier 1");
  write_file_text(pictures / "Cat-01-2.jpg", "earlier 2");
  write_file_text(pictures / "Cat-02.jpg", "earlier 3");
  Item item;
  item.title = "Cat";
  item.assets = {{AssetKind::Image, media("01.jpg", "new 1"), std::nullopt},
                 {AssetKind::Image, media("02.jpg", "new 2"), std::nullopt},
                 {AssetKind::Image, media("03.jpg", "new 3"), std::nullopt}};
  copy_item_images(item, library, pictures);
  const std::map<std::string, std::string> expected = {
      {"Cat-01.jpg", "earlier 1"}, {"Cat-01-2.jpg", "earlier 2"}, {"Cat-01-3.jpg", "new 1"},
      {"Cat-02.jpg", "earlier 3"}, {"Cat-02-2.jpg", "new 2"},     {"Cat-03.jpg", "new 3"},
  };
  EXPECT_EQ(copies(), expected);
}

// All eight items share one title, so every copier competes for the same names.
TEST_F(PictureCopies, CopiersOfOneTitleAtOnceEachGetTheirOwnFiles) {
  constexpr int kCopiers = 8;
  std::vector<Item> items(kCopiers);
  for (int i = 0; i < kCopiers; ++i) {
    items[i].title = "Same";
    for (int n = 1; n <= 3; ++n) {
      const std::string content = "copier " + std::to_string(i) + " picture " + std::to_string(n);
      items[i].assets.push_back(
          {AssetKind::Image, media(std::to_string(i) + "-" + std::to_string(n) + ".jpg", content),
           std::nullopt});
    }
  }
  // The barrier releases all threads together so their copies overlap instead of running one after
  // another.
  std::barrier start(kCopiers);
  std::vector<std::thread> copiers;
  for (int i = 0; i < kCopiers; ++i) {
    copiers.emplace_back([&, i] {
      start.arrive_and_wait();
      copy_item_images(items[i], library, pictures);
    });
  }
  for (auto& t : copiers) t.join();

  // Each picture number has one file per copier, each holding one whole copy.
  const auto files = copies();
  ASSERT_EQ(files.size(), 3u * kCopiers);
  for (int n = 1; n <= 3; ++n) {
    std::vector<std::string> contents;
    // For each picture number, k = 1 expects the plain name and k = 2 to 8 expect the suffixed
    // names. Which thread wins a name is not fixed, so the contents are sorted and matched against
    // copiers 0 to 7. This means each copier's picture must appear exactly once and whole.
    for (int k = 1; k <= kCopiers; ++k) {
      const std::string name =
          k == 1 ? "Same-0" + std::to_string(n) + ".jpg"
                 : "Same-0" + std::to_string(n) + "-" + std::to_string(k) + ".jpg";
      ASSERT_TRUE(files.contains(name)) << name;
      contents.push_back(files.at(name));
    }
    std::sort(contents.begin(), contents.end());
    for (int i = 0; i < kCopiers; ++i) {
      EXPECT_EQ(contents[i], "copier " + std::to_string(i) + " picture " + std::to_string(n));
    }
  }
}

// The missing first asset still uses up number 01. So the second picture is named T-02, and no
// T-01 file is left behind.
TEST_F(PictureCopies, AFailedCopyKeepsItsNumberAndLeavesNoFile) {
  Item item;
  item.title = "T";
  item.assets = {{AssetKind::Image, "media/item-1/missing.jpg", std::nullopt},
                 {AssetKind::Image, media("02.jpg", "two"), std::nullopt}};
  copy_item_images(item, library, pictures);
  EXPECT_EQ(copies(), (std::map<std::string, std::string>{{"T-02.jpg", "two"}}));
}

// The faulty file system is installed only inside the block. Afterwards the folder must exist but
// hold no file, and the fake must report no file left open.
TEST_F(PictureCopies, AWriteFailureRemovesThePartialCopy) {
  Item item;
  item.title = "Big";
  item.assets = {{AssetKind::Image, media("01.jpg", std::string(5000, 'x')), std::nullopt}};
  FaultyFileSystem files;
  files.fill_after(1000);
  {
    ScopedFileSystem scope(files);
    copy_item_images(item, library, pictures);
  }
  EXPECT_TRUE(fs::is_directory(pictures));
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(files.open_files(), 0u);
}

// A plain file at Pictures makes creating the folder fail. The call must return normally, and no
// picture folder may appear.
TEST_F(PictureCopies, AFolderThatCannotBeMadeIsPassedOver) {
  write_file_text(temp / "Pictures", "a file where the folder would be");
  Item item;
  item.assets = {{AssetKind::Image, media("01.jpg", "one"), std::nullopt}};
  copy_item_images(item, library, pictures);
  EXPECT_FALSE(fs::exists(pictures));
}

}  // namespace
}  // namespace tessary
