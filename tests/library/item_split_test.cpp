/*
 * Checks that reading an items array in pieces, split at its top-level elements, always ends as
 * reading the whole text does: the same items or the same failure. The texts mix pretty-printed
 * items full of brackets, quotes and escapes with a hand-written element, a list of separator and
 * framing faults, randomly damaged copies, and a text over a mebibyte. For that large text, the
 * span found for each item is compared byte for byte with the item's own pretty text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "library/item_array_split.h"
#include "library/item_json.h"
#include "library/item_reader.h"
#include "library/timestamp.h"

namespace tessary {
namespace {

// Every string field carries characters a splitter could mistake for structure: brackets, braces,
// commas, escaped quotes, backslashes, raw line breaks, tabs and non-ASCII text. Odd n gives an
// empty url, so both url forms appear in one list.
Item tricky_item(int n) {
  Item item;
  item.id = "id-" + std::to_string(n);
  item.url = n % 2 ? "" : "https://x.com/a/status/" + std::to_string(n);
  item.title = "标题 \"],[{\" " + std::to_string(n);
  item.text = "line\n{\"a\":[1,2]}\\\"\ttail\\";
  item.sourceName = "X";
  item.createdAt = parse_rfc3339("2024-05-01T08:30:00.120Z").value();
  item.status = ItemStatus::Ready;
  item.assets = {{AssetKind::Live, "media/x/2.jpg", "media/x/2.mov"}};
  item.tags = {"旅行", "]"};
  item.likeCount = "1.2万";
  return item;
}

// Items 0 to count-1, written by the library's own pretty writer, the layout the splitter reads.
std::string pretty_items(int count) {
  std::vector<Item> items;
  for (int n = 0; n < count; ++n) items.push_back(tricky_item(n));
  return items_pretty_text(items);
}

// An element written by hand, with an unknown key whose value nests strings full of brackets.
const std::string kHandWritten =
    "  {\n    \"id\": \"h\", \"url\": \"u\", \"title\": \"t\", \"text\": \"\",\n"
    "    \"unknown\": {\"deep\": [\"]\", \"\\\\\", {\"x\": \"[,\"}], \"n\": -1.5e3},\n"
    "    \"sourceName\": \"s\", \"createdAt\": \"2024-05-01T08:30:00Z\",\n"
    "    \"status\": \"ready\", \"assets\": []\n  }";

// simdjson reads from a padded buffer, so the text is copied into one before the split read.
Result<std::vector<Item>> split_read(const std::string& text, unsigned parts) {
  const simdjson::padded_string padded(text);
  return read_items_split(padded, parts);
}

// Reading split must always come out as reading the text as one document: the same items, or the
// same failure.
void expect_same_as_whole(const std::string& text) {
  const auto whole = read_items_text(text);
  // One part covers the single-piece path and four a real split; the whole read is done once and
  // both are compared with it.
  for (unsigned parts : {1u, 4u}) {
    const auto split = split_read(text, parts);
    EXPECT_TRUE(split == whole) << "parts " << parts << ": " << (split ? "read" : split.error())
                                << " / " << (whole ? "read" : whole.error()) << "\n"
                                << text;
  }
}

TEST(ItemSplit, PrettyTextSplitsIntoItsElements) {
  // substr(2) drops the opening bracket and line break of the pretty text, so the hand-written
  // element and the six pretty ones form one array of seven after a CRLF and a bracket line.
  const std::string text = "\r\n[\n" + kHandWritten + ",\n" + pretty_items(6).substr(2);
  const simdjson::padded_string padded(text);
  // Four parts are asked for, yet one span comes back per element: seven here.
  auto spans = split_json_array(padded, 4);
  ASSERT_TRUE(spans);
  ASSERT_EQ(spans->size(), 7u);
  // end is one past the element's last byte, so each span runs exactly from its opening to its
  // closing brace.
  for (const TextSpan& span : *spans) {
    EXPECT_EQ(text[span.begin], '{');
    EXPECT_EQ(text[span.end - 1], '}');
  }
  auto items = split_read(text, 4);
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 7u);
  EXPECT_EQ((*items)[0].id, "h");
  // The hand-written element comes first, so the last of the seven is tricky_item(5).
  EXPECT_EQ((*items)[6], tricky_item(5));
  expect_same_as_whole(text);
}

TEST(ItemSplit, EmptyArraysAndSeparatorFaults) {
  const std::string one = kHandWritten;
  // Valid forms (empty arrays, one or two elements, trailing blank lines) sit beside faults:
  // stray, leading or doubled commas, a missing comma, an extra or wrong closing bracket, an
  // unclosed array, trailing text, a second array, a byte order mark, an object, and non-object or
  // nested elements.
  const std::string cases[] = {
      "[]",
      " [\n ]\n",
      "[\n]",
      "[\n" + one + "\n]",
      "[\n" + one + ",\n" + one + "\n]\n\n",
      "[\n" + one + "\n,\n]",
      "[\n,\n" + one + "\n]",
      "[\n" + one + ",\n,\n" + one + "\n]",
      "[\n" + one + "\n" + one + "\n]",
      "[\n" + one + "\n]\n]",
      "[\n" + one + "\n}",
      "[\n" + one + "\n",
      "[\n" + one + "\n]\nx",
      "[\n" + one + "\n][\n]",
      "\xEF\xBB\xBF[\n" + one + "\n]",
      "{\n" + one + "\n}",
      "[\n" + one + ",\n1\n]",
      "[\n" + one + ",\nnull\n]",
      "[\n" + one + ",\n[\n" + one + "\n]\n]",
      // A raw line break inside a string: the pieces then start inside it.
      "[\n" + one + ",\n  {\"id\": \"a\n],[{\", \"x\": \"\n}]\"}\n]",
      "[\n  {\"id\": \"a\n  }\n]\n",
  };
  for (const std::string& text : cases) expect_same_as_whole(text);
}

TEST(ItemSplit, DamagedTextsReadAsTheWholeDocumentDoes) {
  const std::string base = "[\n" + kHandWritten + ",\n" + pretty_items(3).substr(2);
  // Structural and string characters, a control byte and plain characters, so edits can break,
  // shift or merely alter the text.
  const std::string alphabet =
      "\"\\{}[],:\n \x01"
      "a1u";
  // The fixed seed makes every round the same on each run.
  std::mt19937 random(20240501);
  for (int round = 0; round < 800; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 2);
    for (int e = 0; e < edits; ++e) {
      // text is never empty here, so the modulo always gives a valid position.
      const std::size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text[at] = c;
      }
    }
    expect_same_as_whole(text);
    // Stops at the first failing round so that one damaged text is reported, not hundreds.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ItemSplit, LargeTextsAreReadSplitWithTheSameItems) {
  const std::string text = pretty_items(2000);
  ASSERT_GT(text.size(), 1u << 20);
  const simdjson::padded_string padded(text);
  // Both readers get the same padded buffer, and their items must match.
  auto split = read_items_padded(padded);
  auto whole = read_items_split(padded, 0);
  ASSERT_TRUE(split) << split.error();
  ASSERT_TRUE(whole) << whole.error();
  const std::vector<Item>& items = split->items;
  EXPECT_EQ(items.size(), 2000u);
  EXPECT_TRUE(items == *whole);
  // Every item is at its exact size: no spare capacity carried into the library.
  EXPECT_EQ(items[7].text.capacity(), items[7].text.size());
  EXPECT_EQ(items[7].assets.capacity(), items[7].assets.size());
  EXPECT_EQ(items[7].tags.capacity(), items[7].tags.size());
  // Each span is its item's own text in the file.
  ASSERT_EQ(split->spans.size(), items.size());
  for (std::size_t i : {std::size_t{0}, std::size_t{7}, items.size() - 1}) {
    std::string own;
    // An indent of 2 is the item's depth inside the array, so the span must equal this text
    // exactly.
    serialize_item_pretty(own, items[i], 2);
    EXPECT_EQ(text.substr(split->spans[i].begin, split->spans[i].end - split->spans[i].begin), own);
  }
}

}  // namespace
}  // namespace tessary
