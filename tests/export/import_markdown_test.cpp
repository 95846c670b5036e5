// Importing a ZIP of notes and pictures: the images each note takes, titles and texts, the items
// of unused images, duplicates, ids that may not name a folder, and the library update.
#include "export/markdown_import.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <set>
#include <thread>

#include "export/import_fixtures.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/new_item.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/sync_id.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Each test gets its own temporary folder; the library folder beneath it is only a path until an
// import or a test creates it.
struct MarkdownImportTest : ::testing::Test {
  TempDir temp{"tessary-markdown-import"};
  fs::path library = temp / "Library";

  // Writes the entries to a ZIP named zip_name and reads it into the library. The name matters
  // because the item of unused top-level images takes its title from it.
  Result<MarkdownImport> import(const ZipEntries& entries, ImportedKeys keys = {},
                                std::string_view zip_name = "a.zip") {
    const fs::path zip = temp / std::string(zip_name);
    write_zip(zip, entries);
    return read_markdown_archive(zip, library, std::move(keys));
  }

  // Each asset's bytes, in order.
  Strings asset_bytes(const Item& item) {
    Strings out;
    // Asset files are paths relative to the library folder.
    for (const Asset& asset : item.assets) out.push_back(read_file_text(library / asset.file));
    return out;
  }
  // Static, since it reads only the item and no files.
  static Strings asset_files(const Item& item) {
    Strings out;
    for (const Asset& asset : item.assets) out.push_back(asset.file);
    return out;
  }
};

TEST_F(MarkdownImportTest, ResolvesImageLinksAgainstTheNotesFolder) {
  // From notes/n.md, "../img/a%20b.png?raw=1" is percent-decoded and loses its query and title,
  // and the img tag's "./c.gif" stays in notes/. The https link is ignored, and "../../a.png"
  // climbs above the top and is dropped. "/notes/d.webp#f" resolves inside the note's own folder,
  // which gives notes/notes/d.webp.
  auto read = import({
      {"notes/n.md",
       "# N\n\n![a](../img/a%20b.png?raw=1 \"t\")\n<img class=x src='./c.gif'>\n"
       "![w](https://example.com/w.png)\n![up](../../a.png)\n![lead](/notes/d.webp#f)\n"},
      {"img/a b.png", "AB"},
      {"notes/c.gif", "C"},
      {"notes/notes/d.webp", "D"},
      {"top.txt", "![x](../img/a%20b.png)\nText"},
  });
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 2u);
  const Item& n = read->items[0];
  EXPECT_EQ(asset_bytes(n), (Strings{"AB", "C", "D"}));
  // Copies are numbered in link order under media/<id>/ and keep the source extension.
  EXPECT_EQ(asset_files(n), (Strings{"media/" + n.id + "/01.png", "media/" + n.id + "/02.gif",
                                     "media/" + n.id + "/03.webp"}));
  EXPECT_TRUE(read->items[1].assets.empty());  // a top-level note's ".." above the top is dropped
  // images counts the copied assets, here n's three.
  EXPECT_EQ(read->summary, (ImportSummary{.imported = 2, .skippedDuplicates = 0, .images = 3}));
}

TEST_F(MarkdownImportTest, TakesTheFoldersImagesWhenNoLinkResolves) {
  // day.md's only link finds nothing, so it takes every image in trip/ and its subfolders.
  // notes.txt, in the same folder, takes the same two, so a note may share images with another.
  auto read = import({
      {"trip/day.md", "Day\n![gone](missing.png)"},
      {"trip/b.jpg", "B"},
      {"trip/day1/x.jpg", "X"},
      {"trip/notes.txt", "not an image"},
      {"trip.txt", "Top"},
      {"cover.png", "cover"},
  });
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 4u);
  // Items follow path order, where '.' sorts before '/', so trip.txt comes first. As a top-level
  // note it takes nothing, which leaves cover.png to an item of its own titled after a.zip.
  EXPECT_EQ(read->items[0].title, "Top");
  EXPECT_TRUE(read->items[0].assets.empty());
  EXPECT_EQ(read->items[1].title, "Day");
  EXPECT_EQ(asset_bytes(read->items[1]), (Strings{"B", "X"}));
  EXPECT_EQ(read->items[2].title, "not an image");
  EXPECT_EQ(asset_bytes(read->items[2]), (Strings{"B", "X"}));
  EXPECT_EQ(read->items[3].title, "a");
  EXPECT_EQ(asset_bytes(read->items[3]), (Strings{"cover"}));
}

TEST_F(MarkdownImportTest, RemovesOnlyConsecutiveRepeats) {
  // The order is a, a, then b, then a: only the back-to-back repeat of a.png is dropped.
  auto read = import({
      {"n/n.md", "![](a.png)![](a.png)\n![](b.png)\n![](a.png)"},
      {"n/a.png", "A"},
      {"n/b.png", "B"},
  });
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(asset_bytes(read->items[0]), (Strings{"A", "B", "A"}));
}

TEST_F(MarkdownImportTest, MakesOneItemPerFolderOfUnusedImages) {
  // Unused images are grouped by folder into one item each, titled with the folder's last name, or
  // with the ZIP's name without .zip at the top. The extension-less "photo" is taken, while
  // a/f.bmp is not.
  auto read = import(
      {
          {"x.jpg", "1"},
          {"photo", "2"},
          {"a/b/c.heic", "3"},
          {"a/b/d.PNG", "4"},
          {"a/e.avif", "5"},
          {"a/f.bmp", "not an image"},
      },
      {}, "holiday.zip");
  ASSERT_TRUE(read) << read.error();
  Strings titles;
  for (const Item& item : read->items) {
    titles.push_back(item.title);
    EXPECT_EQ(item.text, "");
    EXPECT_EQ(item.sourceName, "导入");
    EXPECT_EQ(item.collection, "收件箱");
    EXPECT_EQ(item.status, ItemStatus::Ready);
    EXPECT_EQ(item.url, "");
  }
  EXPECT_EQ(titles, (Strings{"holiday", "a", "b"}));
  // Within an item, assets follow path order, so "photo" comes before "x.jpg".
  EXPECT_EQ(asset_bytes(read->items[0]), (Strings{"2", "1"}));
  // The copy of d.PNG gets a lower-case extension.
  EXPECT_EQ(asset_files(read->items[2]), (Strings{"media/" + read->items[2].id + "/01.heic",
                                                  "media/" + read->items[2].id + "/02.png"}));
}

TEST_F(MarkdownImportTest, DerivesTitlesAndTexts) {
  struct Case {
    std::string path;
    std::string content;
    std::string title;
    std::string text;
  };
  // A heading counts only as "# " with a space, and front matter's title wins over a heading,
  // trimmed of its quotes and spaces. A leading heading leaves the text. Lines that hold only
  // images leave the text but can still be the title. Without a heading, the first non-blank line,
  // trimmed and cut to 40 characters, is the title, and the text starts there. An empty note takes
  // its file's stem, and an index.md takes its folder's name.
  const std::vector<Case> cases = {
      {"a/n.md", "intro\n# Heading\nrest", "Heading", "intro\n# Heading\nrest"},
      {"a/n.md", "# Heading\n\nBody  ", "Heading", "Body"},
      {"a/n.md", "---\ntitle: \" Own \"\n---\n# Own title\nBody", "Own", "title\nBody"},
      {"a/n.md", "---\ntitle: Other\n---\n# Heading\nBody", "Other", "# Heading\nBody"},
      {"a/n.md", "![x](a.png)\n  <img src=\"b.png\">  \n\n", "![x](a.png)", ""},
      {"a/n.md", "\n   \n  first line that is much longer than forty characters in all  \nb",
       "first line that is much longer than fort",
       "first line that is much longer than forty characters in all  \nb"},
      {"a/Notes.md", "", "Notes", ""},
      {"trip/index.md", " \n", "trip", ""},
      {"a/n.md", "#nospace\ntext", "#nospace", "#nospace\ntext"},
  };
  for (const Case& c : cases) {
    auto read = import({{c.path, c.content}});
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->items.size(), 1u) << c.content;
    EXPECT_EQ(read->items[0].title, c.title) << c.content;
    EXPECT_EQ(read->items[0].text, c.text) << c.content;
  }
  // A top-level index.md has no folder to name it, so its title stays empty.
  auto lone = import({{"index.md", ""}});
  ASSERT_TRUE(lone) << lone.error();
  EXPECT_EQ(lone->items.at(0).title, "");
}

TEST_F(MarkdownImportTest, SkipsNotesTheLibraryHolds) {
  // Library ids are compared without regard to case, so 1.md's upper-case id matches. 2.md matches
  // a known URL, and 4.md repeats 3.md's source within the archive. That makes three skipped
  // notes, and only the first of the pair is kept.
  ImportedKeys keys;
  keys.library_ids = {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"};
  keys.urls = {"https://example.com/known"};
  auto read = import(
      {
          {"a/1.md",
           "---\nid: 0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9\nsource: https://e.com/new\n---\n"},
          {"a/1.png", "used by a duplicate"},
          {"b/2.md",
           "---\nid: 11111111-2222-4333-8444-555555555555\nsource: "
           "https://example.com/known\n---\n"},
          {"c/3.md", "---\nsource: https://example.com/first\n---\nfirst"},
          {"c/4.md", "---\nsource: https://example.com/first\n---\nsecond"},
      },
      keys);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0].text, "first");
  EXPECT_EQ(read->summary, (ImportSummary{.imported = 1, .skippedDuplicates = 3, .images = 0}));
  // A skipped note's images are not copied, so no media folder is made under its id.
  EXPECT_FALSE(fs::exists(library / "media" / "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"));
}

TEST_F(MarkdownImportTest, KeepsOnlyIdsThatNameOneFolder) {
  // Ids that would climb, hold a slash or be empty are replaced by fresh UUID text, as item 0
  // shows, and accepted ids are lower-cased. 6.md repeats 5.md's id in another case, yet it is not
  // skipped: it gets a new id, so all six ids differ.
  auto read = import({
      {"a/1.md", "---\nid: ../../x\n---\n"},
      {"a/2.md", "---\nid: a/b\n---\n"},
      {"a/3.md", "---\nid: \"\"\n---\n"},
      {"a/4.md", "---\nid: ABCDEF0123456789ABCDEF01\n---\n"},
      {"a/5.md", "---\nid: 0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9\n---\n"},
      {"a/6.md", "---\nid: 0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\n---\n"},
      {"a/x.png", "X"},
  });
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 6u);
  EXPECT_EQ(read->items[3].id, "abcdef0123456789abcdef01");
  EXPECT_EQ(read->items[4].id, "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
  std::set<std::string> ids;
  for (const Item& item : read->items) {
    EXPECT_TRUE(check_sync_id(item.id)) << item.id;
    ids.insert(item.id);
    // Every note in a/ takes the folder's one image, x.png, since none of them links any.
    EXPECT_EQ(asset_bytes(item), (Strings{"X"})) << item.id;
  }
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_TRUE(is_uuid_text(read->items[0].id));
  // No rejected id became a folder outside the library or beneath media/.
  EXPECT_FALSE(fs::exists(temp / "x"));
  EXPECT_FALSE(fs::exists(library / "media" / "a"));
}

TEST_F(MarkdownImportTest, CopiesNoLinkedEntry) {
  // The link entry in symlink.zip is skipped, so only the real picture's bytes are copied.
  auto read = read_markdown_archive(hostile_archive("symlink.zip"), library, {});
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(asset_bytes(read->items[0]), (Strings{"JPEG"}));
}

TEST_F(MarkdownImportTest, FailsWhenNothingCanBeImported) {
  // Neither top-level file here yields an item, so the import fails with its nothing-to-import
  // message.
  auto read = import({{"README.md", "# Read me"}, {"notes.md", "notes"}});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "压缩包里没有可导入的 Markdown、文本或图片");
  EXPECT_FALSE(fs::exists(library / "media"));
}

TEST_F(MarkdownImportTest, FailsBeforeWritingAnythingOnADamagedEntry) {
  // Each archive is damaged in a different way, and none of them may leave a media folder behind.
  const std::vector<std::string> names = {"bomb.zip", "method97.zip", "bad_crc.zip",
                                          "encrypted.zip"};
  make_hostile_archives(names);
  for (const std::string& name : names) {
    auto read = read_markdown_archive(hostile_archive(name), library, {});
    EXPECT_FALSE(read) << name;
  }
  EXPECT_FALSE(fs::exists(library / "media"));
}

TEST_F(MarkdownImportTest, AddsTheItemsAndFoldersAndTellsThePages) {
  LibraryData data;
  data.library_dir = library;
  data.collections = default_collections();
  Item known;
  // The id is stored in upper case, so b/4.md's lower-case id must still match it as a duplicate.
  known.id = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";
  known.url = "https://example.com/known";
  known.collection = "读书";
  data.items = {known};
  data.collections.folders.push_back("读书");
  LibraryStore store(std::move(data));
  int changes = 0;
  bool told_all = false;  // what the pages were told: the whole library changed
  // Counts the notifications and records the payload's "all" flag from the latest one.
  store.on_changed([&](const ChangedItems& changed) {
    ++changes;
    told_all = library_changed_payload(changed)["all"];
  });
  fs::create_directories(library);

  const fs::path zip = temp / "a.zip";
  // Two notes name the new collection 旅行, yet it is added only once, after the existing folders.
  write_zip(zip, {
                     {"a/1.md", "---\ncollection: 读书\ntags: [x, x]\n---\none"},
                     {"a/2.md", "---\ncollection: 旅行\n---\ntwo"},
                     {"a/3.md", "---\ncollection: 旅行\n---\nthree"},
                     {"b/4.md", "---\nid: 0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\n---\nknown"},
                 });
  auto summary = import_markdown(store, zip);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ImportSummary{.imported = 3, .skippedDuplicates = 1, .images = 0}));
  // One import gives one notification, however many items it adds.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(told_all);
  {
    auto lib = store.lock();
    ASSERT_EQ(lib->items.size(), 4u);
    // New items follow the one already held, so "one" sits at index 1. Its repeated tag is kept as
    // written, and no tag is added to the collections.
    EXPECT_EQ(lib->items[1].text, "one");
    EXPECT_EQ(lib->items[1].tags, (Strings{"x", "x"}));
    EXPECT_EQ(lib->collections.folders, (Strings{"收件箱", "读书", "旅行"}));
    EXPECT_TRUE(lib->collections.tags.empty());
  }
  EXPECT_NE(read_file_text(library / "items.json").find("three"), std::string::npos);
  EXPECT_NE(read_file_text(library / "collections.json").find("旅行"), std::string::npos);

  // Everything again: all duplicates, yet both files are written and the pages told.
  fs::remove(library / "items.json");
  fs::remove(library / "collections.json");
  write_zip(zip, {{"b/4.md", "---\nid: 0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\n---\nknown"}});
  summary = import_markdown(store, zip);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ImportSummary{.imported = 0, .skippedDuplicates = 1, .images = 0}));
  EXPECT_EQ(changes, 2);
  // Both files were removed before this import, so finding them again shows that it wrote them.
  EXPECT_TRUE(fs::exists(library / "items.json"));
  EXPECT_TRUE(fs::exists(library / "collections.json"));
}

// Note bombs split under the largest note, or made of notes past it: refused with the library and
// its files as they were, nothing written into media/ and the pages not told.
TEST_F(MarkdownImportTest, RefusesNoteBombsWithTheLibraryUntouched) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"word_notes_16x9.zip", kNoteTooLarge},
      {"word_notes_40x7.zip", kNotesTooLarge},
  };
  std::vector<std::string> names;
  for (const auto& [name, error] : cases) names.push_back(name);
  make_hostile_archives(names);
  // The library is loaded and saved with one item first, so items.json exists to compare byte for
  // byte after each refusal.
  LibraryData data = load_library(library);
  Item kept = new_item("https://example.com/kept", "X");
  data.items.push_back(kept);
  ASSERT_TRUE(save_items(data));
  LibraryStore store(std::move(data));
  int changes = 0;
  store.on_changed([&](const ChangedItems&) { ++changes; });
  const std::string items_json = read_file_text(library / "items.json");
  for (const auto& [name, error] : cases) {
    auto summary = import_markdown(store, hostile_archive(name));
    ASSERT_FALSE(summary) << name;
    EXPECT_EQ(summary.error(), error) << name;
    EXPECT_EQ(store.lock()->items.size(), 1u) << name;
    EXPECT_EQ(read_file_text(library / "items.json"), items_json) << name;
    // Nothing was copied into media/ before the refusal.
    EXPECT_TRUE(fs::is_empty(library / "media")) << name;
  }
  // A refused import sends no notification at all.
  EXPECT_EQ(changes, 0);
}

// An export's catalog and manifest grow with the library past the largest note: they are passed
// over, while a large note at the top that the import would take is refused.
TEST_F(MarkdownImportTest, PassesOverALargeCatalogAndManifestButNoLargeNote) {
  // This is exactly the largest note size. In the catalog and the manifest it is passed over, and
  // only the note under items/ is imported, its text being the body after its heading.
  const std::string large(kMaxNoteBytes, 'x');
  const std::string note = "---\ntessary_format: 1\n---\n# A\n\nbody";
  auto read = import({{"index.md", "---\ntessary_catalog: 1\n---\n" + large},
                      {"manifest.json", large},
                      {"items/0001-a/index.md", note}});
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0].text, "body");

  // Each refused case holds more than the largest note, either the note plus large or large plus
  // one byte in a .txt, with or without a valid note beside it.
  const std::vector<ZipEntries> refused = {
      {{"big.md", note + large}},
      {{"big.md", note + large}, {"items/0001-a/index.md", note}},
      {{"big.txt", large + "x"}, {"items/0001-a/index.md", note}},
  };
  for (const ZipEntries& entries : refused) {
    auto big = import(entries);
    ASSERT_FALSE(big) << entries[0].first;
    EXPECT_EQ(big.error(), kNoteTooLarge);
  }
  // media/ may exist, but it must hold nothing.
  EXPECT_FALSE(fs::exists(library / "media") && !fs::is_empty(library / "media"));
}

// The import runs off the window's thread, so two may be asked for at once: the second sees the
// first's items as duplicates instead of adding them again with the same ids.
TEST_F(MarkdownImportTest, TwoImportsOfOneArchiveAtOnceAddItOnce) {
  LibraryData data;
  data.library_dir = library;
  data.collections = default_collections();
  LibraryStore store(std::move(data));
  fs::create_directories(library);
  ZipEntries entries;
  // 200 notes, each with its own id derived from n and a 20,000-byte picture.
  constexpr int kNotes = 200;
  for (int n = 0; n < kNotes; ++n) {
    const std::string id = fmt::format("{:08x}-0000-4000-8000-000000000000", n);
    entries.push_back({fmt::format("n{}/index.md", n), "---\nid: " + id + "\n---\nnote"});
    entries.push_back({fmt::format("n{}/a.jpg", n), std::string(20'000, 'j')});
  }
  const fs::path zip = temp / "a.zip";
  write_zip(zip, entries);

  // Both results start as failures, so a thread that never assigned one would fail the checks
  // below.
  Result<ImportSummary> first = fail(std::string("not run"));
  Result<ImportSummary> second = fail(std::string("not run"));
  {
    // std::jthread joins when the block ends, so both results are set before they are checked.
    std::jthread a([&] { first = import_markdown(store, zip); });
    std::jthread b([&] { second = import_markdown(store, zip); });
  }
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  // Between them, the two imports add each note once and skip it once, whatever order they ran in.
  EXPECT_EQ(first->imported + second->imported, static_cast<std::uint64_t>(kNotes));
  EXPECT_EQ(first->skippedDuplicates + second->skippedDuplicates,
            static_cast<std::uint64_t>(kNotes));
  auto lib = store.lock();
  std::set<std::string> ids;
  for (const Item& item : lib->items) ids.insert(item.id);
  // The library ends with exactly 200 items and 200 distinct ids.
  EXPECT_EQ(lib->items.size(), static_cast<std::size_t>(kNotes));
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kNotes));
}

}  // namespace
}  // namespace tessary
