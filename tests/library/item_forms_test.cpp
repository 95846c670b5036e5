/*
 * Tests the item forms: RFC 3339 timestamps parsed and written back in UTC, the compact item JSON
 * from serialize_item, and the pretty text of items and collections. It also tests the readers
 * read_items_text, read_optional_item and read_collections_text. Both written forms must read back
 * to equal items. One bad value, key or byte anywhere makes a reader refuse the whole text.
 */
#include <gtest/gtest.h>

#include "library/item_json.h"
#include "library/item_reader.h"
#include "library/timestamp.h"

namespace tessary {
namespace {

// Parses the text or fails the current test, returning a default Timestamp so the rest of the case
// still runs.
Timestamp at(std::string_view text) {
  auto t = parse_rfc3339(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(Timestamp{});
}

TEST(Timestamp, OffsetsAndFractionsAreReadAndWrittenInUtc) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Output is in UTC with Z. A zero fraction is dropped, and others are written with 3, 6 or 9
  // digits, so .5 becomes .500, .001500 keeps six digits and a tenth digit is cut. 03:00 at +08:00
  // on 1 January is 19:00 the day before, in the year before. 23:30 at -01:30 on 29 February is
  // 01:00 on 1 March.
  const Case cases[] = {
      {"2024-05-01T08:30:00Z", "2024-05-01T08:30:00Z"},
      {"2024-05-01T08:30:00.000Z", "2024-05-01T08:30:00Z"},
      {"2024-05-01T08:30:00.5Z", "2024-05-01T08:30:00.500Z"},
      {"2024-05-01T08:30:00.120Z", "2024-05-01T08:30:00.120Z"},
      {"2024-05-01T08:30:00.001500Z", "2024-05-01T08:30:00.001500Z"},
      {"2024-05-01T08:30:00.000000001Z", "2024-05-01T08:30:00.000000001Z"},
      {"2024-05-01T08:30:00.1234567891Z", "2024-05-01T08:30:00.123456789Z"},
      {"2024-05-01T08:30:00+08:00", "2024-05-01T00:30:00Z"},
      {"2024-01-01T03:00:00.25+08:00", "2023-12-31T19:00:00.250Z"},
      {"2024-02-29T23:30:00-01:30", "2024-03-01T01:00:00Z"},
      {"2024-05-01t08:30:00z", "2024-05-01T08:30:00Z"},
      {"2024-05-01 08:30:00+00:00", "2024-05-01T08:30:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_rfc3339_utc(at(c.in)), c.out) << c.in;
}

TEST(Timestamp, MalformedTextsAreRefused) {
  // These are refused: no time, no offset, no seconds, month 13, 29 February of 2023, hour 24, a
  // dot without digits, an offset without a colon, a trailing space, a two-digit year and a bare
  // number.
  for (const char* text :
       {"", "2024-05-01", "2024-05-01T08:30:00", "2024-05-01T08:30Z", "2024-13-01T08:30:00Z",
        "2023-02-29T08:30:00Z", "2024-05-01T24:00:00Z", "2024-05-01T08:30:00.Z",
        "2024-05-01T08:30:00+0800", "2024-05-01T08:30:00Z ", "24-05-01T08:30:00Z", "1714552200"}) {
    EXPECT_FALSE(parse_rfc3339(text)) << text;
  }
}

// Text with quotes, a backslash, a slash, a tab and the byte 0x01, plus one asset with videoFile
// and one without.
Item sample_item() {
  Item item;
  item.id = "0b9d6b3e-4f1c-4c55-9a43-5d1f6c1f2a10";
  item.url = "https://x.com/a/status/1";
  item.title = "标题 \"quoted\"";
  item.text = "line1\nline2\ttab \\ / \x01 中文";
  item.sourceName = "X";
  item.createdAt = at("2024-05-01T08:30:00.120Z");
  item.status = ItemStatus::Ready;
  item.assets = {{AssetKind::Image, "media/0b9d/1.jpg", std::nullopt},
                 {AssetKind::Live, "media/0b9d/2.jpg", "media/0b9d/2.mov"}};
  item.tags = {"旅行"};
  item.likeCount = "1.2万";
  return item;
}

TEST(ItemForms, CompactFormHasEveryKeyInOrderAndMinimalEscaping) {
  std::string out;
  serialize_item(out, sample_item());
  EXPECT_EQ(
      out,
      R"({"id":"0b9d6b3e-4f1c-4c55-9a43-5d1f6c1f2a10","url":"https://x.com/a/status/1",)"
      R"("title":"标题 \"quoted\"","text":"line1\nline2\ttab \\ / \u0001 中文","sourceName":"X",)"
      R"("author":null,"createdAt":"2024-05-01T08:30:00.120Z","status":"ready","error":null,)"
      R"("assets":[{"kind":"image","file":"media/0b9d/1.jpg"},)"
      R"({"kind":"live","file":"media/0b9d/2.jpg","videoFile":"media/0b9d/2.mov"}],)"
      R"("collection":"收件箱","tags":["旅行"],"favorite":false,"likeCount":"1.2万",)"
      R"("commentCount":null})");
}

// Two-space indentation, ": " between key and value, and an empty array written as []. An empty
// item list is [] on its own.
TEST(ItemForms, PrettyFormLayout) {
  Item item = sample_item();
  item.assets.resize(1);
  item.tags.clear();
  item.text = "a\"b\n";
  const Item items[] = {item};
  EXPECT_EQ(items_pretty_text(items),
            "[\n"
            "  {\n"
            "    \"id\": \"0b9d6b3e-4f1c-4c55-9a43-5d1f6c1f2a10\",\n"
            "    \"url\": \"https://x.com/a/status/1\",\n"
            "    \"title\": \"标题 \\\"quoted\\\"\",\n"
            "    \"text\": \"a\\\"b\\n\",\n"
            "    \"sourceName\": \"X\",\n"
            "    \"author\": null,\n"
            "    \"createdAt\": \"2024-05-01T08:30:00.120Z\",\n"
            "    \"status\": \"ready\",\n"
            "    \"error\": null,\n"
            "    \"assets\": [\n"
            "      {\n"
            "        \"kind\": \"image\",\n"
            "        \"file\": \"media/0b9d/1.jpg\"\n"
            "      }\n"
            "    ],\n"
            "    \"collection\": \"收件箱\",\n"
            "    \"tags\": [],\n"
            "    \"favorite\": false,\n"
            "    \"likeCount\": \"1.2万\",\n"
            "    \"commentCount\": null\n"
            "  }\n"
            "]");
  EXPECT_EQ(items_pretty_text({}), "[]");
  // The first list is written as folders, the second as tags.
  EXPECT_EQ(collections_pretty_text({{"收件箱", "读"}, {}}),
            "{\n  \"folders\": [\n    \"收件箱\",\n    \"读\"\n  ],\n  \"tags\": []\n}");
}

TEST(ItemForms, BothFormsReadBackToTheSameItems) {
  // second gives a value to the fields sample_item leaves empty or false, so each of them goes
  // through both forms.
  Item second = sample_item();
  second.id = "second";
  second.url.clear();
  second.author = "作者";
  second.error = "出错了";
  second.favorite = true;
  second.commentCount = "3";
  second.assets = {{AssetKind::Video, "media/second/v.mp4", std::nullopt}};
  const std::vector<Item> items = {sample_item(), second};
  std::string compact = "[";
  serialize_item(compact, items[0]);
  compact += ",";
  serialize_item(compact, items[1]);
  compact += "]";
  for (const std::string& text : {items_pretty_text(items), compact}) {
    auto back = read_items_text(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, items);
  }
}

// A small valid item. extra is inserted before the closing brace, so it must begin with a comma.
std::string minimal(std::string_view extra = "") {
  return std::string(R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s",)"
                     R"("createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[])") +
         std::string(extra) + "}";
}

TEST(ItemReader, DefaultsAndSkippedKeys) {
  // Whitespace around the array and unknown keys at any depth are skipped. A missing collection
  // gives the default, missing tags and favorite give empty and false, and a null author gives
  // none.
  auto items = read_items_text(
      " \n\t[" + minimal(R"(,"unknown":{"deep":[1,2,{"x":null}]},"author":null)") + "]\r\n");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u);
  const Item& item = (*items)[0];
  EXPECT_EQ(item.collection, "收件箱");
  EXPECT_TRUE(item.tags.empty());
  EXPECT_FALSE(item.favorite);
  EXPECT_FALSE(item.author);
  auto empty = read_items_text("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(ItemReader, OneFaultRejectsTheWholeFile) {
  const std::string good = minimal();
  const std::string cases[] = {
      "[" + good + "," +
          R"({"id":"b","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[]})" +
          "]",
      "[" + minimal(R"(,"likeCount":12)") + "]",
      "[" + minimal(R"(,"id":"again")") + "]",
      "[" + minimal(R"(,"i\u0064":"again")") + "]",
      "[" + minimal(R"(,"x\q":1)") + "]",
      "[" + minimal(R"(,"x":{"a":"\q"})") + "]",
      "[" + minimal(R"(,"favorite":"true")") + "]",
      "[" + minimal(R"(,"tags":null)") + "]",
      "[" + minimal(R"(,"collection":null)") + "]",
      "[" + minimal(R"(,"tags":["a",1])") + "]",
      "[" +
          std::string(
              R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"Ready","assets":[]})") +
          "]",
      "[" +
          std::string(
              R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"yesterday","status":"ready","assets":[]})") +
          "]",
      "[" +
          std::string(
              R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[{"kind":"photo","file":"f"}]})") +
          "]",
      "[" +
          std::string(
              R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[{"kind":"image"}]})") +
          "]",
      "[" +
          std::string(
              R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[{"kind":"image","file":"f","file":"g"}]})") +
          "]",
      "[" + good + "] x",
      "[" + good + "][]",
      "\xEF\xBB\xBF[" + good + "]",
      "{}",
      "",
      "[" + good + ",]",
      "[" + minimal(R"(,"unknown":[1,,2])") + "]",
      "[" + minimal(R"(,"title":"\xC3")") + "]",
      "[null]",
  };
  for (const std::string& text : cases) EXPECT_FALSE(read_items_text(text)) << text;
}

TEST(ItemReader, EscapesAreDecoded) {
  auto items =
      read_items_text("[" + minimal(R"(,"author":"\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t")") + "]");
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ((*items)[0].author, "\u00e9\U0001F600/\"\\\b\f\n\r\t");
  for (const char* bad : {R"("\ud83d")", R"("\ude00x")", R"("\x")", R"("\u12")", "\"a\tb\""}) {
    EXPECT_FALSE(read_items_text("[" + minimal(std::string(",\"author\":") + bad) + "]")) << bad;
  }
}

TEST(ItemReader, AssetVideoFileNullIsAbsentAndNeverWritten) {
  // A null videoFile reads as absent and an unknown asset key is skipped. Neither form writes
  // videoFile afterwards.
  auto items = read_items_text(
      "[" +
      std::string(
          R"({"id":"a","url":"u","title":"t","text":"","sourceName":"s","createdAt":"2024-05-01T08:30:00Z","status":"ready","assets":[{"kind":"live","file":"f","videoFile":null,"x":1}]})") +
      "]");
  ASSERT_TRUE(items) << items.error();
  EXPECT_FALSE((*items)[0].assets[0].videoFile);
  std::string out;
  serialize_item(out, (*items)[0]);
  EXPECT_EQ(out.find("videoFile"), std::string::npos);
  EXPECT_EQ(items_pretty_text(*items).find("videoFile"), std::string::npos);
}

TEST(ItemReader, OptionalItem) {
  // read_optional_item works on a simdjson on-demand value, whose input needs the padding
  // padded_string adds. null gives an empty optional and an object gives an item.
  simdjson::ondemand::parser parser;
  simdjson::padded_string text("[null," + minimal() + "]");
  auto doc = parser.iterate(text);
  std::vector<std::optional<Item>> read;
  for (auto entry : doc.get_array()) {
    auto item = read_optional_item(entry.value());
    ASSERT_TRUE(item) << item.error();
    read.push_back(std::move(*item));
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(read[0]);
  ASSERT_TRUE(read[1]);
  EXPECT_EQ(read[1]->id, "a");
}

TEST(CollectionsReader, DefaultsAndRejections) {
  // Missing folders give the one default folder, and unknown keys are skipped. A duplicate key, a
  // wrong type, null, a non-object, trailing text and an empty text are refused.
  auto only_tags = read_collections_text(R"( {"tags":["a"],"other":{"x":1}} )");
  ASSERT_TRUE(only_tags);
  EXPECT_EQ(only_tags->folders, std::vector<std::string>{"收件箱"});
  EXPECT_EQ(only_tags->tags, std::vector<std::string>{"a"});
  for (const char* bad : {R"({"tags":["a"],"tags":[]})", R"({"folders":"x"})", R"({"folders":[1]})",
                          R"([])", R"({"folders":null})", "{} x", ""}) {
    EXPECT_FALSE(read_collections_text(bad)) << bad;
  }
}

}  // namespace
}  // namespace tessary
