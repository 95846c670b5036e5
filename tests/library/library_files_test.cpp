/*
 * Tests how a library folder's items.json, collections.json, settings.json and media folder are
 * loaded and saved. Each test gets a fresh temporary folder from TempLibrary and writes files
 * there as an earlier run might have left them. It then calls load_library and checks both the
 * returned LibraryData and what is left on disk, often saving afterwards with save_items,
 * save_collections or save_library_settings. Saves rely on what the load recorded in LibraryData,
 * such as which files were unreadable and whether they were set aside, so a save must follow a
 * load. FaultyFileSystem, installed through ScopedFileSystem, makes chosen file operations fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "library/item_json.h"
#include "library/library_files.h"
#include "library/media_dir.h"
#include "library/new_item.h"
#include "platform/fake/faulty_file_system.h"
#include "settings/settings.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Library is not created until write, media_file or load_library makes it, so a test that writes
// nothing starts from a missing folder.
struct TempLibrary : ::testing::Test {
  TempDir root{"tessary-library"};
  fs::path dir = root / "Library";
  // Creates the folder first, because tests write files before load_library has run.
  void write(const std::string& name, std::string_view text) {
    fs::create_directories(dir);
    write_file_text(dir / name, text);
  }
  std::string read(const std::string& name) { return read_file_text(dir / name); }
  // Lists only direct entries of the library folder; an empty prefix lists every one. The order is
  // the directory's, so callers compare whole lists only when at most one name matches.
  std::vector<std::string> names_starting(std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
  // A one-byte file in media/<id>/ lets a test see whether an item's media folder was removed
  // along with the item.
  void media_file(const std::string& id, const std::string& name = "1.jpg") {
    fs::create_directories(dir / "media" / id);
    write_file_text(dir / "media" / id / name, "x");
  }
};

// new_item gives a Pending item titled with its URL, so this helper overrides the id and defaults
// the status to Ready.
Item item(std::string id, std::string url, ItemStatus status = ItemStatus::Ready) {
  Item i = new_item(url, "X");
  i.id = std::move(id);
  i.status = status;
  return i;
}

// Load creates only the media folder; the first save then writes "[]" and leaves no .tmp file
// behind.
TEST_F(TempLibrary, FirstStartCreatesMediaAndWritesNothing) {
  LibraryData library = load_library(dir);
  EXPECT_TRUE(fs::is_directory(dir / "media"));
  EXPECT_TRUE(library.items.empty());
  EXPECT_EQ(library.settings, default_settings());
  EXPECT_EQ(library.collections, default_collections());
  EXPECT_EQ(names_starting(""), std::vector<std::string>{"media"});
  ASSERT_TRUE(save_items(library));
  EXPECT_EQ(read("items.json"), "[]");
  EXPECT_FALSE(fs::exists(dir / "items.json.tmp"));
}

// "b" repeats the first URL and is dropped, and the second "a" repeats an id. The two empty URLs
// are both kept, and "c" survives because its URL differs only in the case of X.
TEST_F(TempLibrary, LoadRemovesLaterDuplicatesAndFailsPendingItems) {
  const std::vector<Item> items = {item("a", "https://x.com/1", ItemStatus::Pending),
                                   item("t1", ""),
                                   item("b", "https://x.com/1"),
                                   item("t2", ""),
                                   item("a", "https://x.com/1"),
                                   item("c", "https://X.com/1")};
  write("items.json", items_pretty_text(items));
  for (const char* id : {"a", "b", "c"}) media_file(id);
  LibraryData library = load_library(dir);
  std::vector<std::string> ids;
  for (const Item& i : library.items) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "t1", "t2", "c"}));
  // b's media go with it; the second "a" was a duplicate too, but the kept "a" owns that folder.
  EXPECT_FALSE(fs::exists(dir / "media" / "b"));
  EXPECT_TRUE(fs::exists(dir / "media" / "a" / "1.jpg"));
  // The item left Pending by an interrupted capture is marked Failed in memory, with a message
  // saying it can be retried.
  EXPECT_EQ(library.items[0].status, ItemStatus::Failed);
  EXPECT_EQ(library.items[0].error, "采集被中断，可重试");
  // Rewritten at once, still showing the pending item as pending.
  const std::string saved = read("items.json");
  EXPECT_EQ(saved.find("\"b\""), std::string::npos);
  EXPECT_NE(saved.find("\"pending\""), std::string::npos);
}

// A library large enough to be read in parts, whose saved texts start as the file's own: every
// save writes exactly what a fresh write of the items would, whatever the load changed (a
// duplicate removed, a pending item failed) and whatever changed since.
TEST_F(TempLibrary, SavesAfterALargeLoadWriteTheItemsAsTheyNowAre) {
  std::vector<Item> items;
  // 4000 items of more than 300 bytes of text each pass the 1 MiB (1u << 20 = 1,048,576 bytes)
  // threshold checked below.
  for (int n = 0; n < 4000; ++n) {
    items.push_back(item("id" + std::to_string(n), "https://x.com/" + std::to_string(n)));
    items.back().text = std::string(300, 'x') + "正文";
  }
  // Each of these edits gives the load something to change: a pending item, a repeated URL and a
  // repeated id.
  items[5].status = ItemStatus::Pending;
  items[9].url = items[8].url;
  items[20].id = items[21].id;
  items[20].title = "同号";
  write("items.json", items_pretty_text(items));
  ASSERT_GT(read("items.json").size(), 1u << 20);
  LibraryData library = load_library(dir);
  ASSERT_EQ(library.items.size(), items.size() - 1);
  // Large texts: where they first differ, not gtest's diff of the whole of them.
  const auto first_difference = [&] {
    const std::string saved = read("items.json"), fresh = items_pretty_text(library.items);
    const auto at = std::mismatch(saved.begin(), saved.end(), fresh.begin(), fresh.end());
    if (at.first == saved.end() && at.second == fresh.end()) return std::string();
    const std::size_t from = static_cast<std::size_t>(at.first - saved.begin());
    return saved.substr(from > 40 ? from - 40 : 0, 80) + " | " +
           fresh.substr(from > 40 ? from - 40 : 0, 80);
  };
  // The first save must match the loaded items exactly; after an edit, a favorite flip and an
  // append, the second save must match again.
  ASSERT_TRUE(save_items(library));
  EXPECT_EQ(first_difference(), "");
  library.items[100].title = "改过";
  library.items[21].favorite = true;
  library.items.push_back(item("new", "https://x.com/new"));
  ASSERT_TRUE(save_items(library));
  EXPECT_EQ(first_difference(), "");
}

// "..", "" and "../media" all repeat keep's URL and are dropped, but none yields a media folder,
// so nothing on disk is removed.
TEST_F(TempLibrary, DuplicateWithAnUnsafeIdDeletesNothing) {
  media_file("keep");
  write("items.json", items_pretty_text(std::vector<Item>{
                          item("keep", "https://x.com/1"), item("..", "https://x.com/1"),
                          item("", "https://x.com/1"), item("../media", "https://x.com/1")}));
  LibraryData library = load_library(dir);
  EXPECT_EQ(library.items.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "media" / "keep" / "1.jpg"));
  // item_media_dir refuses a parent reference, a path with a slash and an absolute path, and maps
  // a plain name under media.
  EXPECT_FALSE(item_media_dir(dir, ".."));
  EXPECT_FALSE(item_media_dir(dir, "a/b"));
  EXPECT_FALSE(item_media_dir(dir, "/etc"));
  EXPECT_EQ(item_media_dir(dir, "abc"), dir / "media" / "abc");
}

// An old skin id gains its prefix, an unknown pet reference is cleared, other fields are kept, and
// the file is rewritten.
TEST_F(TempLibrary, SettingsMigrationRewritesOnlyWhenSomethingChanged) {
  write("settings.json", R"({"skinId":"classic","petReference":"quorv:cat","hotkey":"Alt+K"})");
  LibraryData library = load_library(dir);
  EXPECT_EQ(library.settings.skinId, "tessary.classic");
  EXPECT_EQ(library.settings.petReference, "");
  EXPECT_EQ(library.settings.hotkey, "Alt+K");
  EXPECT_NE(read("settings.json").find("\"tessary.classic\""), std::string::npos);

  // Settings that need no migration leave the file byte for byte as written.
  const std::string kept = R"({"skinId":"tessary.paper","petReference":"local:cat"})";
  write("settings.json", kept);
  library = load_library(dir);
  EXPECT_EQ(library.settings.skinId, "tessary.paper");
  EXPECT_EQ(library.settings.petReference, "local:cat");
  EXPECT_EQ(read("settings.json"), kept);

  // Trailing text after valid JSON makes the whole file unreadable, so defaults are used.
  write("settings.json", R"({"language":"en"} x)");
  EXPECT_EQ(load_library(dir).settings, default_settings());
}

// The inbox folder is put first in memory only; "收件箱2" is not taken for it, and the file changes
// only when save_collections writes pretty JSON with two-space indents.
TEST_F(TempLibrary, InboxIsPutFirstInMemoryOnly) {
  const std::string text = R"({"folders":["读书","收件箱2"],"tags":["t"]})";
  write("collections.json", text);
  LibraryData library = load_library(dir);
  EXPECT_EQ(library.collections.folders, (std::vector<std::string>{"收件箱", "读书", "收件箱2"}));
  EXPECT_EQ(read("collections.json"), text);
  ASSERT_TRUE(save_collections(library));
  EXPECT_EQ(read("collections.json"),
            "{\n  \"folders\": [\n    \"收件箱\",\n    \"读书\",\n    \"收件箱2\"\n  ],\n"
            "  \"tags\": [\n    \"t\"\n  ]\n}");
}

// The three files fail in different ways: an item missing its fields, folders given as a number,
// and truncated JSON.
TEST_F(TempLibrary, UnreadableFilesAreSetAsideAtLoadAndAnnounced) {
  const std::string bad_items = "[{\"id\":\"a\"}]";
  const std::string bad_collections = "{\"folders\":7}";
  const std::string bad_settings = "{\"webdavAddress\": \"https://dav.example\", ";
  write("items.json", bad_items);
  write("collections.json", bad_collections);
  write("settings.json", bad_settings);
  LibraryData library = load_library(dir);
  EXPECT_TRUE(library.items.empty());
  EXPECT_TRUE(library.items_file.unreadable);
  EXPECT_EQ(library.collections, default_collections());
  EXPECT_EQ(library.settings, default_settings());

  const std::pair<const FileLoad*, std::pair<std::string, std::string>> files[] = {
      {&library.items_file, {"items", bad_items}},
      {&library.collections_file, {"collections", bad_collections}},
      {&library.settings_file, {"settings", bad_settings}},
  };
  const std::vector<std::string> notices = unreadable_file_notices(library);
  ASSERT_EQ(notices.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& [load, file] = files[i];
    // Each file is moved to <name>.unreadable-….json with its text unchanged, and kept_as records
    // that name. Notices come in the order items, collections, settings.
    const auto aside = names_starting(file.first + ".unreadable-");
    ASSERT_EQ(aside.size(), 1u) << file.first;
    EXPECT_TRUE(aside[0].ends_with(".json"));
    EXPECT_EQ(read(aside[0]), file.second);
    EXPECT_FALSE(fs::exists(dir / (file.first + ".json")));
    ASSERT_TRUE(load->kept_as);
    EXPECT_EQ(load->kept_as->filename(), aside[0]);
    EXPECT_EQ(notices[i], "无法读取 " + file.first + ".json，原文件已另存为 " + aside[0]);
  }

  // Later saves write new files and do not set anything aside again.
  library.items.push_back(item("n", "https://x.com/n"));
  ASSERT_TRUE(save_items(library));
  ASSERT_TRUE(save_collections(library));
  ASSERT_TRUE(save_library_settings(library));
  EXPECT_EQ(names_starting("items.unreadable-").size(), 1u);  // set aside once, not at each save
  EXPECT_NE(read("items.json").find("\"n\""), std::string::npos);
}

// Link and rename both fail, so the load cannot move the file. The notice carries the rename's
// error, EACCES, and the file stays in place.
TEST_F(TempLibrary, AFileThatCannotBeMovedAtLoadIsMovedBeforeTheFirstSave) {
  write("items.json", "[1]");
  platform::FaultyFileSystem files;
  files.fail(platform::FileOperation::Link, EPERM);
  files.fail(platform::FileOperation::Rename, EACCES);
  // The fake file system covers only the load, so the save below runs on the real one.
  LibraryData library = [&] {
    platform::ScopedFileSystem scope(files);
    return load_library(dir);
  }();
  EXPECT_TRUE(library.items_file.unreadable);
  EXPECT_FALSE(library.items_file.set_aside);
  EXPECT_EQ(unreadable_file_notices(library),
            std::vector<std::string>{std::string("无法读取 items.json，也无法把它移到一旁：") +
                                     std::strerror(EACCES)});
  EXPECT_EQ(read("items.json"), "[1]");

  // The first save moves the unreadable file aside before writing, and writes "[]" because the
  // load kept no items.
  ASSERT_TRUE(save_items(library));
  const auto aside = names_starting("items.unreadable-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read(aside[0]), "[1]");
  EXPECT_EQ(read("items.json"), "[]");
}

// Stale temporaries are removed only for the three library files. notes.json.tmp is kept, and it
// is a folder.
TEST_F(TempLibrary, StaleTemporaryFilesAreRemovedAtLoad) {
  write("items.json", "[]");
  write("items.json.tmp", "[half");
  write("settings.json.tmp", "");
  write("collections.json.tmp", "{");
  fs::create_directories(dir / "notes.json.tmp");
  load_library(dir);
  EXPECT_FALSE(fs::exists(dir / "items.json.tmp"));
  EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
  EXPECT_FALSE(fs::exists(dir / "collections.json.tmp"));
  EXPECT_TRUE(fs::exists(dir / "notes.json.tmp"));
  EXPECT_EQ(read("items.json"), "[]");
}

TEST_F(TempLibrary, AReadableOrAbsentFileIsNotSetAside) {
  write("items.json", "[]");
  LibraryData library = load_library(dir);
  EXPECT_FALSE(library.items_file.unreadable);
  ASSERT_TRUE(save_items(library));
  ASSERT_TRUE(save_collections(library));
  EXPECT_TRUE(names_starting("items.unreadable-").empty());
  EXPECT_TRUE(names_starting("collections.unreadable-").empty());
}

// Memory keeps the new item even though the write failed; only the file on disk stays as it was.
TEST_F(TempLibrary, AFailedWriteIsReportedAndKeepsTheOldFile) {
  write("items.json", "[]");
  LibraryData library = load_library(dir);
  library.items.push_back(item("n", "https://x.com/n"));
  // A folder in the way of the temporary files makes both writes fail, for root too.
  fs::create_directories(dir / "items.json.tmp" / "x");
  fs::create_directories(dir / "collections.json.tmp" / "x");
  auto saved = save_items(library);
  auto collections_saved = save_collections(library);
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().empty());
  EXPECT_FALSE(collections_saved);
  EXPECT_EQ(read("items.json"), "[]");
  EXPECT_EQ(library.items.size(), 1u);
  EXPECT_EQ(items_save_failed("磁盘已满"), "无法保存收藏：磁盘已满");
}

// The id has the text form of a version-4 UUID: 36 lowercase hex characters and dashes, '4' at
// index 14 and one of 8, 9, a, b at index 19. A new item is Pending in the inbox, titled with its
// URL, and created within the last 5 seconds.
TEST(NewItem, FillsEveryField) {
  const Item i = new_item("https://x.com/1", "X");
  EXPECT_EQ(i.id.size(), 36u);
  EXPECT_EQ(i.id[14], '4');
  EXPECT_NE(std::string("89ab").find(i.id[19]), std::string::npos);
  EXPECT_EQ(i.id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_NE(new_item("", "文字").id, i.id);
  EXPECT_EQ(i.url, "https://x.com/1");
  EXPECT_EQ(i.title, "https://x.com/1");
  EXPECT_EQ(i.status, ItemStatus::Pending);
  EXPECT_EQ(i.collection, "收件箱");
  EXPECT_LE(now_utc() - i.createdAt, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tessary
