/*
 * Tests the strict JSON readers of the sync code: records, manifests and the journal saved as
 * sync-state.json. Record and manifest cases go through parse_record and parse_manifest directly.
 * Journal cases write a sample with save_journal into a temporary folder and read it back with
 * load_journal. They also cover a missing file, malformed files, and a save that cannot finish.
 */
#include "sync/sync_json_reader.h"

#include <gtest/gtest.h>

#include "library/new_item.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/sync_state.h"

namespace tessary {
namespace {

constexpr std::string_view kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kRev = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Builds a record with no item and an empty files map. `modified` is pasted unquoted, so a case
// can put a float, a string or an out-of-range number there. `extra` is pasted after modifiedAt,
// before the files key.
std::string tombstone_json(std::string_view modified = "5", std::string_view extra = "") {
  return std::string("{\"id\":\"") + std::string(kId) + "\",\"revision\":\"" + std::string(kRev) +
         "\",\"mediaRevision\":\"" + std::string(kRev) +
         "\",\"modifiedAt\":" + std::string(modified) + std::string(extra) + ",\"files\":{}}";
}

TEST(SyncJsonReader, ReadsRecordsStrictly) {
  struct Case {
    std::string text;
    std::string error_start;  // empty: the read succeeds; "?": any error
  };
  const std::string rev(kRev), id(kId);
  // Accepted cases include the smallest i64, surrounding whitespace, unknown keys of any content,
  // an explicit null item, and the six-element array form in field order. Rejected cases include
  // floats (even 1.0 and 1e3), 2^63, a quoted number, a repeated key, a missing files key, arrays
  // of five or seven, a bare string and any trailing text.
  const Case cases[] = {
      {tombstone_json(), ""},
      {tombstone_json("-9223372036854775808"), ""},
      {" \n" + tombstone_json() + "\r\n\t", ""},
      {tombstone_json("5", ",\"later\":[1,{\"x\":null}]"), ""},
      {tombstone_json("5", ",\"item\":null"), ""},
      {"[\"" + id + "\",\"" + rev + "\",\"" + rev + "\",5,null,{}]", ""},
      {tombstone_json("1.0"), "invalid type: floating point number"},
      {tombstone_json("1e3"), "invalid type: floating point number"},
      {tombstone_json("9223372036854775808"), "?"},
      {tombstone_json("\"5\""), "invalid type, expected i64"},
      {tombstone_json("5", ",\"revision\":\"x\""), "duplicate field `revision`"},
      {"{\"id\":\"" + id + "\",\"revision\":\"" + rev + "\",\"mediaRevision\":\"" + rev +
           "\",\"modifiedAt\":5}",
       "missing field `files`"},
      {"[\"" + id + "\",\"" + rev + "\",\"" + rev + "\",5,null]", "invalid length 5"},
      {"[\"" + id + "\",\"" + rev + "\",\"" + rev + "\",5,null,{},1]", "invalid length 7"},
      {"\"text\"", "invalid type, expected struct Record"},
      {tombstone_json() + "x", "trailing characters"},
      {tombstone_json() + "{}", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto r = parse_record(c.text);
    if (c.error_start.empty()) {
      ASSERT_TRUE(r) << c.text << ": " << r.error();
      EXPECT_EQ(r->id, kId);
      EXPECT_FALSE(r->item);
      EXPECT_TRUE(r->files.empty());
    } else if (c.error_start == "?") {
      EXPECT_FALSE(r) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
      // Every pinned error also names where the reader stopped, as " at line ".
      EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
    }
  }
  // A negative modifiedAt comes back unchanged.
  EXPECT_EQ(parse_record(tombstone_json("-7"))->modifiedAt, -7);
}

TEST(SyncJsonReader, FileSizesAreUnsignedAndALaterKeyWins) {
  const std::string base = tombstone_json();
  const auto with_files = [&](std::string files) {
    std::string text = base;
    // 10 is the length of "files":{} with its quotes, so only that text is swapped for the given
    // files value.
    text.replace(text.find("\"files\":{}"), 10, "\"files\":" + files);
    return text;
  };
  // "b" appears twice and its second value, 2, is kept. The largest u64 is accepted as a size. A
  // negative, a fraction or an array in place of the object fails.
  auto r = parse_record(with_files("{\"b\":1,\"a\":18446744073709551615,\"b\":2}"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->files, (std::map<std::string, std::uint64_t>{{"a", UINT64_MAX}, {"b", 2}}));
  EXPECT_FALSE(parse_record(with_files("{\"a\":-1}")));
  EXPECT_FALSE(parse_record(with_files("{\"a\":1.5}")));
  EXPECT_FALSE(parse_record(with_files("[]")));
}

TEST(SyncJsonReader, ManifestVersionIsAnUnsigned32BitInteger) {
  const std::string record = tombstone_json();
  // The version is a u32: 4294967295 reads, while 2^32 and -1 fail. The records key is required,
  // and the array form is [version, records].
  EXPECT_EQ(parse_manifest("{\"version\":4294967295,\"records\":[" + record + "]}")->version,
            4294967295u);
  EXPECT_EQ(parse_manifest("[1,[" + record + "," + record + "]]")->records.size(), 2u);
  EXPECT_FALSE(parse_manifest("{\"version\":4294967296,\"records\":[]}"));
  EXPECT_FALSE(parse_manifest("{\"version\":-1,\"records\":[]}"));
  EXPECT_FALSE(parse_manifest("{\"version\":1}"));
  EXPECT_FALSE(parse_manifest("[1]"));
}

// The title holds a quote, a backslash, control bytes and a newline, and one account key holds a
// newline, so saving must escape them. The journal has a record with an item and media size, a
// tombstone, and a second account in its new state.
Journal sample_journal() {
  Item item;
  item.id = std::string(kId);
  item.status = ItemStatus::Ready;
  item.title = "标题 \"q\" \\ \x01\x1f\n";
  item.assets = {{AssetKind::Image, "media/" + std::string(kId) + "/1.jpg", {}}};
  Record live{std::string(kId),
              std::string(kRev),
              std::string(kRev),
              42,
              item,
              {{"media/" + std::string(kId) + "/1.jpg", 7}}};
  Record gone{"65a1b2c3d4e5f6a7b8c9d0e1", std::string(kRev), std::string(kRev), -3, {}, {}};
  Journal journal;
  DeviceState& state = journal.accounts["https://a.example/dav\nann"];
  state.device = std::string(kRev);
  state.entries[std::string(kId)] = Entry{live, "fp", "|m", true};
  state.entries[gone.id] = Entry{gone, {}, {}, false};
  journal.accounts["icloud-drive-v1"] = new_device_state();
  return journal;
}

TEST(Journal, WrittenCompactlyAndReadBackTheSame) {
  TempDir dir;
  const Journal journal = sample_journal();
  ASSERT_TRUE(save_journal(dir / "sync-state.json", journal));
  const std::string text = read_file_text(dir / "sync-state.json");
  EXPECT_TRUE(text.starts_with("{\"accounts\":{\"https://a.example/dav\\nann\":{\"device\":"))
      << text;
  EXPECT_NE(text.find("\\u0001\\u001f\\n"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(text.find(", "), std::string::npos);
  auto back = load_journal(dir.path());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, journal);
  EXPECT_FALSE(std::filesystem::exists(dir / "sync-state.json.tmp"));
}

// A missing file loads as an empty journal and creates nothing.
TEST(Journal, MissingFileIsEmptyAndBadFilesFailWithTheReadersDescription) {
  TempDir dir;
  auto empty = load_journal(dir.path());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->accounts.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "sync-state.json"));
  // The empty text, a leading byte-order mark, trailing text, a missing accounts key and a device
  // state missing its other fields all fail. Each error starts with the reader's prefix and says
  // more after it.
  for (std::string text : {std::string(""), std::string("\xEF\xBB\xBF{\"accounts\":{}}"),
                           std::string("{\"accounts\":{}} x"), std::string("{}"),
                           std::string("{\"accounts\":{\"k\":{\"device\":\"d\"}}}")}) {
    write_file_text(dir / "sync-state.json", text);
    auto r = load_journal(dir.path());
    ASSERT_FALSE(r) << text;
    EXPECT_TRUE(r.error().starts_with("无法读取同步状态：")) << r.error();
    EXPECT_GT(r.error().size(), std::string_view("无法读取同步状态：").size());
  }
  // The array form of the one-field top level loads.
  write_file_text(dir / "sync-state.json", "[{}]");
  EXPECT_TRUE(load_journal(dir.path()));
  std::filesystem::remove(dir / "sync-state.json");
  // A folder where the file should be fails with an error that does not carry the reader's prefix.
  std::filesystem::create_directory(dir / "sync-state.json");
  auto unreadable = load_journal(dir.path());
  ASSERT_FALSE(unreadable);
  EXPECT_FALSE(unreadable.error().starts_with("无法读取同步状态"));
}

TEST(Journal, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const auto path = dir / "sync-state.json";
  write_file_text(path, "{\"accounts\":{}}");
  // A non-empty folder named like the temporary file keeps the save from writing it, so the save
  // fails and the old file keeps its text.
  std::filesystem::create_directory(dir / "sync-state.json.tmp");
  std::filesystem::create_directory(dir / "sync-state.json.tmp" / "x");
  EXPECT_FALSE(save_journal(path, sample_journal()));
  EXPECT_EQ(read_file_text(path), "{\"accounts\":{}}");
}

}  // namespace
}  // namespace tessary
