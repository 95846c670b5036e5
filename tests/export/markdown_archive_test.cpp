// The Markdown ZIP export of a small library: entry names and order, ZIP options, manifest.json,
// the catalog, the counts and the messages.
#include "export/markdown_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The output of a shell command (the test's own fixed command lines) and its exit status.
std::pair<std::string, int> run(const std::string& command) {
  // Collects the command's whole standard output. The status is whatever pclose returns, and it is
  // -1 when popen itself fails.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {out, ::pclose(pipe)};
}

// Every entry of the archive in order, with its bytes.
std::vector<std::pair<std::string, std::string>> entries(const fs::path& archive) {
  std::vector<std::pair<std::string, std::string>> out;
  int error = 0;
  // If the archive cannot be opened, the result is empty.
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return out;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    // Each buffer is sized from the entry's stat, and the entry is read in a single call.
    std::string bytes(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    out.emplace_back(stat.name, std::move(bytes));
  }
  zip_close(zip);
  return out;
}

// Checks every entry's method (stored for pictures, deflated for text), time 1980-01-01 00:00,
// no folder entries and no large-file extra field in any local header; prints the names in order.
constexpr std::string_view kZipCheck = R"(import struct, sys, zipfile
path = sys.argv[1]
raw = open(path, 'rb').read()
with zipfile.ZipFile(path) as z:
    for info in z.infolist():
        problems = []
        text = info.filename.endswith('.md') or info.filename.endswith('.json')
        if info.compress_type != (8 if text else 0): problems.append('method %d' % info.compress_type)
        if info.date_time != (1980, 1, 1, 0, 0, 0): problems.append('time %r' % (info.date_time,))
        if info.filename.endswith('/'): problems.append('folder')
        at = info.header_offset
        name_len, extra_len = struct.unpack('<HH', raw[at + 26:at + 30])
        extra = raw[at + 30 + name_len:at + 30 + name_len + extra_len]
        while len(extra) >= 4:
            tag, size = struct.unpack('<HH', extra[:4])
            if tag == 1: problems.append('zip64')
            extra = extra[4 + size:]
        print(info.filename, *problems)
)";

struct MarkdownArchive : ::testing::Test {
  TempDir temp{"tessary-markdown-export"};
  fs::path library = temp / "Library";
  fs::path dest = temp / "out" / "export.zip";

  // Creates the folder that dest sits in. The library folder is created only by media(), on
  // demand.
  MarkdownArchive() { fs::create_directories(temp / "out"); }

  std::string media(std::string_view id, std::string_view name, std::string_view content) {
    const fs::path folder = library / "media" / std::string(id);
    fs::create_directories(folder);
    write_file_text(folder / std::string(name), content);
    return "media/" + std::string(id) + "/" + std::string(name);
  }

  // The URL is built from the id as it is, so "ID-LATER" keeps its case in the manifest's source
  // field even though its id is lower-cased there.
  static Item item(std::string id, std::string title, std::string_view created,
                   ItemStatus status = ItemStatus::Ready) {
    Item item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.url = "https://example.com/" + item.id;
    item.sourceName = "X";
    item.createdAt = *parse_rfc3339(created);
    item.status = status;
    return item;
  }

  // Each call builds a fresh store over the same library folder, holding the given items.
  std::unique_ptr<LibraryStore> store(std::vector<Item> items) {
    LibraryData data;
    data.library_dir = library;
    data.items = std::move(items);
    return std::make_unique<LibraryStore>(std::move(data));
  }

  // The library of the cases: stored newest first, with pending and failed items, equal times,
  // a blank title, brackets, every asset kind and a missing file.
  std::vector<Item> fixture() {
    // The fractional seconds must disappear from the manifest's createdAt.
    Item later = item("ID-LATER", "Later", "2024-03-01T08:00:00.75Z");
    later.favorite = true;
    // One asset of each kind, plus a path whose file was never written. Two of these four assets
    // are counted as skipped.
    later.assets = {
        {AssetKind::Video, media("ID-LATER", "v.mp4", "video"), std::nullopt},
        {AssetKind::Image, media("ID-LATER", "a.PNG", "png-bytes"), std::nullopt},
        {AssetKind::Live, media("ID-LATER", "l.jpg", "still"), media("ID-LATER", "l.mov", "mov")},
        {AssetKind::Image, "media/ID-LATER/missing.jpg", std::nullopt},
    };
    // The brackets stay in the note's heading. They become parentheses in the catalog's link text
    // and drop out of the folder name, which turns into "A-b-c".
    Item brackets = item("b1", "A [b] c", "2024-01-01T23:30:00Z");
    brackets.url = "";
    brackets.sourceName = "文字";
    brackets.text = "Some text";
    brackets.assets = {{AssetKind::Image, media("b1", "noext", "raw"), std::nullopt}};
    Item pending = item("p1", "Pending", "2023-01-01T00:00:00Z", ItemStatus::Pending);
    pending.favorite = true;
    // The items are stored newest first, but the archive numbers them oldest first: b1
    // (2024-01-01) is 0001, blank and same share a time and keep library order as 0002 and 0003,
    // and later is 0004.
    return {later,
            pending,
            brackets,
            item("f1", "Failed", "2023-01-01T00:00:00Z", ItemStatus::Failed),
            item("blank", "  ", "2024-02-01T00:00:00Z"),
            item("same", "Same time", "2024-02-01T00:00:00Z")};
  }
};

TEST_F(MarkdownArchive, FixtureLibrary) {
  auto library_store = store(fixture());
  auto summary = write_markdown_archive(dest, false, "0.1.0", *library_store);
  ASSERT_TRUE(summary) << summary.error();
  // The pending and the failed item are left out, and counted.
  EXPECT_EQ(*summary, (ExportSummary{4, 3, 2, 2}));
  EXPECT_EQ(summary->to_json().dump(),
            R"({"itemCount":4,"imageCount":3,"skippedAssetCount":2,"leftOutCount":2})");

  const auto archive = entries(dest);
  std::vector<std::string> names;
  std::map<std::string, std::string> content;
  for (const auto& [name, bytes] : archive) {
    names.push_back(name);
    content[name] = bytes;
  }
  // Within each item folder, pictures come before index.md. The folders follow in number order,
  // then manifest.json, and the catalog index.md comes last. The blank title gets the folder slug
  // "item".
  EXPECT_EQ(names, (std::vector<std::string>{
                       "items/0001-A-b-c/images/001.jpg",
                       "items/0001-A-b-c/index.md",
                       "items/0002-item/index.md",
                       "items/0003-Same-time/index.md",
                       "items/0004-Later/images/001.png",
                       "items/0004-Later/images/002.jpg",
                       "items/0004-Later/index.md",
                       "manifest.json",
                       "index.md",
                   }));
  // The live photo's still is written as the second picture, with a .jpg name.
  EXPECT_EQ(content["items/0004-Later/images/002.jpg"], "still");
  EXPECT_TRUE(content["items/0004-Later/index.md"].ends_with(
      "# Later\n\n![图 1](images/001.png)\n\n![图 2](images/002.jpg)\n"));
  EXPECT_TRUE(content["items/0001-A-b-c/index.md"].ends_with(
      "# A [b] c\n\nSome text\n\n![图 1](images/001.jpg)\n"));

  // exportedAt changes on every run, so it must match whole seconds in UTC and is then replaced
  // with "T" before the exact comparison.
  const std::regex exported_at("\"exportedAt\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"");
  ASSERT_TRUE(std::regex_search(content["manifest.json"], exported_at));
  // The manifest keys are sorted and indented by two spaces. Ids are lower-cased, an item without
  // a URL has an empty source, and only exported pictures count toward images.
  EXPECT_EQ(std::regex_replace(content["manifest.json"], exported_at, "\"exportedAt\": \"T\""),
            R"({
  "app": "Tessary",
  "appVersion": "0.1.0",
  "exportedAt": "T",
  "format": 1,
  "itemCount": 4,
  "items": [
    {
      "createdAt": "2024-01-01T23:30:00Z",
      "folder": "items/0001-A-b-c",
      "id": "b1",
      "images": 1,
      "source": "",
      "title": "A [b] c",
      "videos": 0
    },
    {
      "createdAt": "2024-02-01T00:00:00Z",
      "folder": "items/0002-item",
      "id": "blank",
      "images": 0,
      "source": "https://example.com/blank",
      "title": "未命名收藏",
      "videos": 0
    },
    {
      "createdAt": "2024-02-01T00:00:00Z",
      "folder": "items/0003-Same-time",
      "id": "same",
      "images": 0,
      "source": "https://example.com/same",
      "title": "Same time",
      "videos": 0
    },
    {
      "createdAt": "2024-03-01T08:00:00Z",
      "folder": "items/0004-Later",
      "id": "id-later",
      "images": 2,
      "source": "https://example.com/ID-LATER",
      "title": "Later",
      "videos": 0
    }
  ]
})");

  // The catalog's export time is local wall-clock time to the minute, so it is masked the same way
  // as exportedAt.
  const std::regex export_time("导出时间：\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d · ");
  ASSERT_TRUE(std::regex_search(content["index.md"], export_time));
  EXPECT_EQ(std::regex_replace(content["index.md"], export_time, "导出时间：T · "),
            "---\n"
            "tessary_catalog: 1\n"
            "---\n"
            "# Tessary 收藏导出\n"
            "\n"
            "导出时间：T · 共 4 条\n"
            "\n"
            "- [A (b) c](items/0001-A-b-c/index.md) — 文字 · 2024/01/01\n"
            "- [未命名收藏](items/0002-item/index.md) — X · 2024/02/01\n"
            "- [Same time](items/0003-Same-time/index.md) — X · 2024/02/01\n"
            "- [Later](items/0004-Later/index.md) — X · 2024/03/01\n");

  // unzip -tq checks every entry's CRC. Exit status 0 means the whole archive tested clean.
  const auto [tested, tested_status] = run("unzip -tq '" + dest.string() + "' 2>&1");
  EXPECT_EQ(tested_status, 0) << tested;
  // The script expects deflate (8) for .md and .json and stored (0) for pictures, with the DOS
  // minimum time. It reads each local header's name and extra-field lengths at offset 26 and walks
  // the extra fields looking for tag 1, the ZIP64 field. Any problem is printed after the entry's
  // name.
  write_file_text(temp / "zip_check.py", kZipCheck);
  const auto [checked, checked_status] =
      run("python3 '" + (temp / "zip_check.py").string() + "' '" + dest.string() + "' 2>&1");
  ASSERT_EQ(checked_status, 0) << checked;
  std::string expected;
  for (const std::string& name : names) expected += name + "\n";
  // Every output line must be the bare name, so a single problem anywhere, or a different entry
  // order, makes this comparison fail.
  EXPECT_EQ(checked, expected);
}

// Only later and the pending item are starred, and the pending one is left out. Numbering
// restarts, so later becomes 0001.
TEST_F(MarkdownArchive, FavoritesOnly) {
  auto library_store = store(fixture());
  auto summary = write_markdown_archive(dest, true, "0.1.0", *library_store);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ExportSummary{1, 2, 2, 1}));  // the starred pending item is left out
  EXPECT_EQ(entries(dest).front().first, "items/0001-Later/images/001.png");
}

// An empty library and one with only unfinished items give the same message; favorites-only with
// nothing starred gives another. None of the cases may leave a file at dest.
TEST_F(MarkdownArchive, NothingToExportMakesNoFile) {
  struct Case {
    std::vector<Item> items;
    bool favorites_only;
    std::string message;
  };
  Item ready = item("r", "Ready", "2024-01-01T00:00:00Z");
  const Case cases[] = {
      {{}, false, "还没有可导出的收藏"},
      {{item("p", "P", "2024-01-01T00:00:00Z", ItemStatus::Pending),
        item("f", "F", "2024-01-01T00:00:00Z", ItemStatus::Failed)},
       false,
       "还没有可导出的收藏"},
      {{ready}, true, "还没有星标收藏"},
  };
  for (const auto& c : cases) {
    auto library_store = store(c.items);
    auto summary = write_markdown_archive(dest, c.favorites_only, "0.1.0", *library_store);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error(), c.message);
    EXPECT_FALSE(fs::exists(dest));
  }
}

TEST_F(MarkdownArchive, PicturesThatAreNoRegularFilesAreSkipped) {
  Item odd = item("odd", "Odd", "2024-01-01T00:00:00Z");
  // A directory and a FIFO, both named like pictures. Neither counts as a picture: both are
  // skipped and counted, and the one real file takes number 001.
  fs::create_directories(library / "media" / "odd" / "folder.jpg");
  ASSERT_EQ(::mkfifo((library / "media" / "odd" / "pipe.jpg").c_str(), 0600), 0);
  odd.assets = {{AssetKind::Image, "media/odd/folder.jpg", std::nullopt},
                {AssetKind::Image, "media/odd/pipe.jpg", std::nullopt},
                {AssetKind::Image, media("odd", "ok.jpg", "ok"), std::nullopt}};
  auto library_store = store({odd});
  auto summary = write_markdown_archive(dest, false, "0.1.0", *library_store);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ExportSummary{1, 1, 2}));
  EXPECT_EQ(entries(dest).front(),
            (std::pair<std::string, std::string>{"items/0001-Odd/images/001.jpg", "ok"}));
}

// A picture that goes after it was checked but before the archive is written out (libzip reads
// the files only then) is skipped and counted, and the export still succeeds.
TEST_F(MarkdownArchive, PictureThatGoesBeforeTheArchiveIsWrittenIsSkipped) {
  // Three ways b.png can stop being a readable regular file. "moved" renames it to media/moved,
  // outside the item's folder.
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }},
      {"moved", [](const fs::path& p) { fs::rename(p, p.parent_path().parent_path() / "moved"); }},
      {"made a pipe",
       [](const fs::path& p) {
         fs::remove(p);
         ::mkfifo(p.c_str(), 0600);
       }},
  };
  for (const auto& [what, go] : cases) {
    SCOPED_TRACE(what);
    // Each case starts from an empty library, since the previous case left a moved file or a FIFO
    // behind.
    fs::remove_all(library);
    Item trip = item("trip", "Trip", "2024-01-01T00:00:00Z");
    trip.assets = {{AssetKind::Image, media("trip", "a.jpg", "A"), std::nullopt},
                   {AssetKind::Image, media("trip", "b.png", "B"), std::nullopt},
                   {AssetKind::Image, media("trip", "c.jpg", "C"), std::nullopt}};
    auto library_store = store({trip});
    int closes = 0;
    // The extra callback argument runs the change only on its first call, and always against
    // b.png, the second of the three pictures.
    auto summary = write_markdown_archive(dest, false, "0.1.0", *library_store, [&] {
      if (closes++ == 0) go(library / "media" / "trip" / "b.png");
    });
    ASSERT_TRUE(summary) << summary.error();
    // Two pictures are written and one is skipped, yet the export still reports success.
    EXPECT_EQ(*summary, (ExportSummary{1, 2, 1}));
    std::map<std::string, std::string> content;
    std::vector<std::string> names;
    for (auto& [name, bytes] : entries(dest)) {
      names.push_back(name);
      content[name] = bytes;
    }
    // c.jpg takes number 002, so the numbering has no gap where b.png was.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "items/0001-Trip/images/001.jpg", "items/0001-Trip/images/002.jpg",
                         "items/0001-Trip/index.md", "manifest.json", "index.md"}));
    EXPECT_EQ(content["items/0001-Trip/images/002.jpg"], "C");
    EXPECT_TRUE(content["items/0001-Trip/index.md"].ends_with(
        "# Trip\n\n![图 1](images/001.jpg)\n\n![图 2](images/002.jpg)\n"));
    // The manifest counts only the pictures actually written.
    EXPECT_NE(content["manifest.json"].find("\"images\": 2,"), std::string::npos);
  }
}

TEST_F(MarkdownArchive, DestinationThatCannotBeCreated) {
  auto library_store = store(fixture());
  auto summary =
      write_markdown_archive(temp / "no-such-folder" / "x.zip", false, "0.1.0", *library_store);
  ASSERT_FALSE(summary);
  // The message is a fixed prefix followed by the system's error text.
  EXPECT_EQ(summary.error(), "无法创建文件：No such file or directory");
}

// An existing file at dest is replaced by a full archive of nine entries, the same as in
// FixtureLibrary.
TEST_F(MarkdownArchive, ReplacesAnEarlierFile) {
  write_file_text(dest, "old bytes");
  auto library_store = store(fixture());
  ASSERT_TRUE(write_markdown_archive(dest, false, "0.1.0", *library_store));
  EXPECT_EQ(entries(dest).size(), 9u);
}

// Folder numbers use at least four digits and widen only when needed, so item 9999 is "9999" and
// item 10000 is "10000". The 10002 entries are the 10000 notes plus the manifest and the catalog.
TEST_F(MarkdownArchive, TenThousandItemsNumberWithFiveDigits) {
  std::vector<Item> items;
  for (int i = 0; i < 10000; ++i) {
    items.push_back(item("i" + std::to_string(i), "n", "2024-01-01T00:00:00Z"));
  }
  auto library_store = store(std::move(items));
  auto summary = write_markdown_archive(dest, false, "0.1.0", *library_store);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->itemCount, 10000u);
  const auto archive = entries(dest);
  ASSERT_EQ(archive.size(), 10002u);
  EXPECT_EQ(archive[9998].first, "items/9999-n/index.md");
  EXPECT_EQ(archive[9999].first, "items/10000-n/index.md");
  // Equal times keep the library order.
  EXPECT_NE(archive[9999].second.find("id: \"i9999\""), std::string::npos);
}

}  // namespace
}  // namespace tessary
