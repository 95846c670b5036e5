// The note document: the item as sorted JSON and the canonical paths of its pictures.
#include "export/note_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "library/library_store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The library is reached through a directory symlink, so a file's canonical path differs from the
// stored library folder.
struct NoteDocument : ::testing::Test {
  TempDir temp{"tessary-note-document"};
  // Reached through a link, so canonical paths differ from the stored folder.
  fs::path real_library = temp / "real";
  fs::path library = temp / "Library";

  NoteDocument() {
    fs::create_directories(real_library / "media" / "i1");
    fs::create_directory_symlink(real_library, library);
  }

  // Writes into the real folder and returns the library-relative path.
  std::string media(std::string_view name) {
    write_file_text(real_library / "media" / "i1" / std::string(name), "bytes");
    return "media/i1/" + std::string(name);
  }

  std::unique_ptr<LibraryStore> store(Item one) {
    LibraryData data;
    data.library_dir = library;
    data.items = {std::move(one)};
    return std::make_unique<LibraryStore>(std::move(data));
  }

  // The tags are deliberately out of order and must come back as given. The .5 seconds must come
  // back as .500Z, unlike the Markdown archive, which drops them.
  static Item item(std::vector<Asset> assets) {
    Item item;
    item.id = "i1";
    item.url = "https://e.com/1";
    item.title = "T";
    item.sourceName = "X";
    item.createdAt = *parse_rfc3339("2025-03-04T05:06:07.5Z");
    item.status = ItemStatus::Ready;
    item.assets = std::move(assets);
    item.tags = {"b", "a"};
    item.likeCount = "3";
    return item;
  }
};

// images holds canonical absolute paths of the live still and the image, in asset order. The video
// is left out, and neither v.mp4 nor l.mov is ever written. Keys are sorted, absent optional
// fields are null and the empty collection shows as the inbox.
TEST_F(NoteDocument, KeysSortedAndPicturesCanonical) {
  auto library_store = store(item({
      {AssetKind::Video, "media/i1/v.mp4", std::nullopt},
      {AssetKind::Live, media("l.jpg"), "media/i1/l.mov"},
      {AssetKind::Image, media("a.png"), std::nullopt},
  }));
  auto document = notes_export_document(*library_store, "i1");
  ASSERT_TRUE(document) << document.error();
  const std::string canonical = fs::canonical(real_library).string();
  EXPECT_EQ(document->dump(),
            R"({"images":[")" + canonical + R"(/media/i1/l.jpg",")" + canonical +
                R"(/media/i1/a.png"],"item":{"assets":[{"file":"media/i1/v.mp4","kind":"video"},)"
                R"({"file":"media/i1/l.jpg","kind":"live","videoFile":"media/i1/l.mov"},)"
                R"({"file":"media/i1/a.png","kind":"image"}],"author":null,"collection":"收件箱",)"
                R"("commentCount":null,"createdAt":"2025-03-04T05:06:07.500Z","error":null,)"
                R"("favorite":false,"id":"i1","likeCount":"3","sourceName":"X","status":"ready",)"
                R"("tags":["b","a"],"text":"","title":"T","url":"https://e.com/1"}})");
}

TEST_F(NoteDocument, VideoOnlyItemHasNoImages) {
  auto library_store = store(item({{AssetKind::Video, "media/i1/v.mp4", std::nullopt}}));
  auto document = notes_export_document(*library_store, "i1");
  ASSERT_TRUE(document) << document.error();
  // With no still pictures, images is an empty array rather than absent.
  EXPECT_EQ((*document)["images"], Json::array());
}

// Each case puts a valid picture first and a failing one second, so one bad picture fails the
// whole document.
TEST_F(NoteDocument, Failures) {
  write_file_text(temp / "outside.jpg", "secret");
  // The link sits inside the item's media folder but points to a file outside the library.
  fs::create_symlink(temp / "outside.jpg", real_library / "media" / "i1" / "link.jpg");
  struct Case {
    std::string id;
    std::string file;
    std::string message;
  };
  // "I1" shows that id lookup is case-sensitive. A missing file gets the not-yet-downloaded
  // message. Both a symlink leading outside and a "../" path get the invalid-path message.
  const Case cases[] = {
      {"I1", media("a.jpg"), "找不到这条收藏"},
      {"i1", "media/i1/missing.jpg", "图片尚未下载完成，请完成采集后再导出。"},
      {"i1", "media/i1/link.jpg", "图片路径无效"},
      {"i1", "../outside.jpg", "图片路径无效"},
  };
  for (const auto& c : cases) {
    auto library_store = store(item({{AssetKind::Image, media("first.jpg"), std::nullopt},
                                     {AssetKind::Image, c.file, std::nullopt}}));
    auto document = notes_export_document(*library_store, c.id);
    ASSERT_FALSE(document) << c.file;
    EXPECT_EQ(document.error(), c.message) << c.file;
  }
}

}  // namespace
}  // namespace tessary
