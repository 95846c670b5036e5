// A library exported as a Markdown ZIP and imported into an empty library comes back as it was,
// as far as the format carries it; importing the same archive again adds nothing.
#include <gtest/gtest.h>

#include <map>

#include "export/markdown_archive.h"
#include "export/markdown_import.h"
#include "library/library_store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct ImportRoundTrip : ::testing::Test {
  TempDir temp{"tessary-import-round-trip"};
  fs::path source = temp / "Source";
  fs::path target = temp / "Target";
  fs::path zip = temp / "export.zip";

  // Writes a media file into the source library at media/<id>/<name> and returns the
  // library-relative path that an asset stores, so media("X", "v.mp4", "video") creates
  // source/media/X/v.mp4 and returns "media/X/v.mp4".
  std::string media(std::string_view id, std::string_view name, std::string_view content) {
    const fs::path folder = source / "media" / std::string(id);
    fs::create_directories(folder);
    write_file_text(folder / std::string(name), content);
    return "media/" + std::string(id) + "/" + std::string(name);
  }

  // Item a fills every field the export writes, with a padded title and text, fractional seconds,
  // an upper-case id and all three asset kinds. Item b has a blank title, no URL or author, no
  // assets and an empty collection, so the import's defaults get exercised.
  std::vector<Item> library() {
    Item a;
    a.id = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";
    a.url = "https://www.xiaohongshu.com/explore/1";
    a.title = " Trip ";
    a.text = "  Body\n\nmore  \n";
    a.sourceName = "小红书";
    a.author = "Ann";
    // The .75 seconds are expected back as whole seconds, as 2024-03-01T08:00:00Z.
    a.createdAt = *parse_rfc3339("2024-03-01T08:00:00.75Z");
    a.status = ItemStatus::Ready;
    a.collection = "旅行";
    a.tags = {"a", "b c"};
    a.favorite = true;
    a.likeCount = "12";
    a.commentCount = "3";
    // The assets are a video, an image with an upper-case extension, a live photo with its still
    // and movie, and an image without an extension. The test expects only three plain images back:
    // the video is gone and the live photo returns as its still.
    a.assets = {
        {AssetKind::Video, media(a.id, "v.mp4", "video"), std::nullopt},
        {AssetKind::Image, media(a.id, "a.PNG", "png-bytes"), std::nullopt},
        {AssetKind::Live, media(a.id, "l.jpg", "still"), media(a.id, "l.mov", "mov")},
        {AssetKind::Image, media(a.id, "noext", "raw"), std::nullopt},
    };
    Item b;
    b.id = "abcdef0123456789abcdef01";
    b.title = "  ";
    b.text = "Only text";
    b.sourceName = "文字";
    b.createdAt = *parse_rfc3339("2023-01-01T00:00:00Z");
    b.status = ItemStatus::Ready;
    b.collection = "";
    return {a, b};
  }
};

TEST_F(ImportRoundTrip, BringsBackWhatTheFormatCarries) {
  fs::create_directories(source);
  LibraryData exported;
  exported.library_dir = source;
  exported.items = library();
  LibraryStore from(std::move(exported));
  // The false argument exports every ready item rather than only starred ones, and "0.1.0" is the
  // version written into the archive.
  ASSERT_TRUE(write_markdown_archive(zip, false, "0.1.0", from));

  // The target starts as a fresh library, with an empty media folder and the default collections.
  fs::create_directories(target / "media");
  LibraryData empty;
  empty.library_dir = target;
  empty.collections = default_collections();
  LibraryStore to(std::move(empty));
  int changes = 0;
  // Counts change notifications; the import below must send exactly one for the whole batch, not
  // one per item.
  to.on_changed([&](const ChangedItems&) { ++changes; });
  auto summary = import_markdown(to, zip);
  ASSERT_TRUE(summary) << summary.error();
  // Three images are expected: a.PNG, the live photo's still and noext. The video adds nothing to
  // the count.
  EXPECT_EQ(*summary, (ImportSummary{.imported = 2, .skippedDuplicates = 0, .images = 3}));
  EXPECT_EQ(changes, 1);

  auto lib = to.lock();
  std::map<std::string, Item> by_id;
  // Keying by id keeps the checks independent of the order in which the import stores items.
  for (const Item& item : lib->items) by_id[item.id] = item;
  ASSERT_EQ(by_id.size(), 2u);

  // The id was exported in upper case and comes back lower-cased.
  const Item& a = by_id.at("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
  EXPECT_EQ(a.url, "https://www.xiaohongshu.com/explore/1");
  // Surrounding spaces are trimmed from the title. The body also loses its outer spaces and
  // trailing newline, but keeps its inner blank line.
  EXPECT_EQ(a.title, "Trip");
  EXPECT_EQ(a.text, "Body\n\nmore");
  EXPECT_EQ(a.sourceName, "小红书");
  EXPECT_EQ(a.author, "Ann");
  EXPECT_EQ(a.createdAt, *parse_rfc3339("2024-03-01T08:00:00Z"));
  EXPECT_EQ(a.status, ItemStatus::Ready);
  EXPECT_EQ(a.collection, "旅行");
  EXPECT_EQ(a.tags, (Strings{"a", "b c"}));
  EXPECT_TRUE(a.favorite);
  EXPECT_EQ(a.likeCount, "12");
  EXPECT_EQ(a.commentCount, "3");
  Strings files, bytes;
  for (const Asset& asset : a.assets) {
    EXPECT_EQ(asset.kind, AssetKind::Image);
    EXPECT_FALSE(asset.videoFile);
    files.push_back(asset.file);
    bytes.push_back(read_file_text(target / asset.file));
  }
  const std::string folder = "media/" + a.id + "/";
  // Pictures are renamed in order as 01, 02, 03 inside the item's own media folder. a.PNG becomes
  // .png, and the extensionless file comes back as .jpg.
  EXPECT_EQ(files, (Strings{folder + "01.png", folder + "02.jpg", folder + "03.jpg"}));
  // The bytes match what media() wrote, so the files themselves were carried, in asset order.
  EXPECT_EQ(bytes, (Strings{"png-bytes", "still", "raw"}));

  const Item& b = by_id.at("abcdef0123456789abcdef01");
  // A blank title comes back as the placeholder title the export writes for untitled items.
  EXPECT_EQ(b.title, "未命名收藏");
  EXPECT_EQ(b.text, "Only text");
  EXPECT_EQ(b.url, "");
  EXPECT_EQ(b.sourceName, "文字");
  // An empty collection lands in the default inbox. "旅行" from item a is added to the folder list
  // after the default one.
  EXPECT_EQ(b.collection, "收件箱");
  EXPECT_FALSE(b.author);
  EXPECT_TRUE(b.assets.empty());
  EXPECT_EQ(lib->collections.folders, (Strings{"收件箱", "旅行"}));
}

// Exports the store and imports the archive back into that same store. Both ids already exist, so
// both items count as duplicates and no picture is copied.
TEST_F(ImportRoundTrip, ImportingTheSameArchiveAgainSkipsEveryItem) {
  fs::create_directories(source);
  LibraryData exported;
  exported.library_dir = source;
  exported.items = library();
  LibraryStore store(std::move(exported));
  int changes = 0;
  store.on_changed([&](const ChangedItems&) { ++changes; });
  ASSERT_TRUE(write_markdown_archive(zip, false, "0.1.0", store));
  auto summary = import_markdown(store, zip);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ImportSummary{.imported = 0, .skippedDuplicates = 2, .images = 0}));
  // The listener was registered before the export, and the test expects one notification even
  // though nothing was added.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(store.lock()->items.size(), 2u);
}

}  // namespace
}  // namespace tessary
