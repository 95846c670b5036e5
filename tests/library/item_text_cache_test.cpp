#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>

#include "library/item_fingerprint.h"
#include "library/item_json.h"
#include "library/item_text_cache.h"
#include "library/item_texts.h"
#include "library/new_item.h"

namespace tessary {
namespace {

Item sample(int n) {
  Item item = new_item("https://x.com/a/status/" + std::to_string(n), "X");
  item.text = "正文 " + std::to_string(n);
  item.assets.push_back({AssetKind::Live, "media/" + item.id + "/1.jpg", "media/a/1.mov"});
  item.tags = {"t"};
  return item;
}

std::string joined(ItemTextCache& cache, const std::vector<Item>& items) {
  std::string out;
  cache.write(items, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

TEST(ItemFingerprint, EveryWrittenFieldChangesIt) {
  const Item base = sample(1);
  const std::pair<const char*, std::function<void(Item&)>> changes[] = {
      {"id", [](Item& i) { i.id += "x"; }},
      {"url", [](Item& i) { i.url += "x"; }},
      {"title", [](Item& i) { i.title += "x"; }},
      {"text", [](Item& i) { i.text += "x"; }},
      {"sourceName", [](Item& i) { i.sourceName += "x"; }},
      {"author set", [](Item& i) { i.author = ""; }},
      {"createdAt", [](Item& i) { i.createdAt += std::chrono::nanoseconds(1); }},
      {"status", [](Item& i) { i.status = ItemStatus::Ready; }},
      {"error", [](Item& i) { i.error.emplace(1, 'e'); }},
      {"asset kind", [](Item& i) { i.assets[0].kind = AssetKind::Image; }},
      {"asset file", [](Item& i) { i.assets[0].file += "x"; }},
      {"asset video", [](Item& i) { i.assets[0].videoFile.reset(); }},
      {"assets", [](Item& i) { i.assets.push_back({}); }},
      {"collection", [](Item& i) { i.collection = "别处"; }},
      {"tags", [](Item& i) { i.tags.push_back(""); }},
      {"tag", [](Item& i) { i.tags[0].assign(1, 'u'); }},
      {"favorite", [](Item& i) { i.favorite = true; }},
      {"likeCount", [](Item& i) { i.likeCount.emplace(1, '1'); }},
      {"commentCount", [](Item& i) { i.commentCount.emplace(1, '1'); }},
      // Text moved from one field to the next must not go unnoticed.
      {"shifted text", [](Item& i) { i.url.pop_back(), i.title = "3" + i.title; }},
  };
  for (const auto& [name, change] : changes) {
    Item changed = base;
    change(changed);
    EXPECT_NE(item_fingerprint(changed), item_fingerprint(base)) << name;
  }
  EXPECT_EQ(item_fingerprint(Item(base)), item_fingerprint(base));
}

// Random edits of a list, some of whose items are too large to be kept: the pieces always join to
// exactly the text written afresh.
TEST(ItemTextCache, PiecesAlwaysJoinToTheFreshText) {
  std::mt19937 random(7);
  std::vector<Item> items;
  ItemTextCache cache;
  EXPECT_EQ(joined(cache, items), items_pretty_text(items));
  int next = 0;
  for (int round = 0; round < 400; ++round) {
    const auto pick = [&] {
      return std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random);
    };
    switch (items.empty() ? 0 : random() % 7) {
      case 0:
        items.push_back(sample(next++));
        break;
      case 1:
        items[pick()].title += "改";
        break;
      case 2:
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(pick()));
        break;
      case 3:
        items[pick()].favorite ^= true;
        break;
      case 4:  // an item that shares its id with another
        items.push_back(items[pick()]);
        items.back().title = "同号";
        break;
      case 5:
        std::swap(items[pick()], items[pick()]);
        break;
      case 6:  // grown past what is kept, or back
        items[pick()].text.resize(random() % 2 ? ItemTextCache::kKeptUpTo : 16, 'x');
        break;
    }
    ASSERT_EQ(joined(cache, items), items_pretty_text(items)) << "round " << round;
  }
  ItemTextCache copy = cache;
  items[0].text = "复制之后";
  EXPECT_EQ(joined(copy, items), items_pretty_text(items));
  EXPECT_EQ(joined(cache, items), items_pretty_text(items));
}

// A list long enough to be written on several threads at once: the first call writes every item,
// later ones the changed, and items that share an id are each written as themselves.
TEST(ItemTextCache, ALongListWrittenInPartsJoinsToTheFreshText) {
  std::vector<Item> items;
  for (int n = 0; n < 9000; ++n) items.push_back(sample(n));
  items[8000] = items[10];
  items[8000].title = "同号";
  ItemTextCache cache;
  ASSERT_EQ(joined(cache, items), items_pretty_text(items));
  items[3].title = "改过";
  items[8999].favorite = true;
  items.erase(items.begin() + 500);
  items.push_back(sample(9000));
  ASSERT_EQ(joined(cache, items), items_pretty_text(items));
  EXPECT_EQ(joined(cache, items), items_pretty_text(items));
}

std::string pretty(const Item& item) {
  std::string out;
  serialize_item_pretty(out, item, 2);
  return out;
}

// A file of the items' texts, each followed by `between`, and where each text lies in it.
struct FileOfItems {
  std::shared_ptr<std::string> file = std::make_shared<std::string>();
  std::vector<TextSpan> spans;
  std::vector<const Item*> items;
};
FileOfItems file_of(const std::vector<Item>& items, std::string_view between) {
  FileOfItems out;
  for (const Item& item : items) {
    const std::size_t begin = out.file->size();
    *out.file += pretty(item);
    out.spans.push_back({begin, out.file->size()});
    *out.file += between;
    out.items.push_back(&item);
  }
  return out;
}

// The texts a loaded file holds are given out as the file's own bytes until their items change: the
// first call after a load writes only what changed since.
TEST(ItemTexts, TextsTakenFromAFileAreGivenOutUntilTheirItemsChange) {
  static std::atomic<int> writes;
  writes = 0;  // the test may run more than once in one process
  ItemTexts texts([](std::string& out, const Item& item) {
    ++writes;
    serialize_item_pretty(out, item, 2);
  });
  std::vector<Item> items;
  for (int n = 0; n < 6000; ++n) items.push_back(sample(n));
  const auto [file, spans, given] = file_of(items, ",\n");
  texts.keep_loaded(file, given, spans);
  items[7].status = ItemStatus::Failed;  // changed after the read, before the first call

  const auto first = texts.texts(given);
  EXPECT_EQ(writes, 1);
  for (std::size_t i : {std::size_t{0}, std::size_t{6}, std::size_t{5999}})
    EXPECT_EQ(first[i]->data(), file->data() + spans[i].begin) << i;
  EXPECT_EQ(*first[7], pretty(items[7]));

  items[3].title = "改过";
  const auto second = texts.texts(given);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(*second[3], pretty(items[3]));
  EXPECT_EQ(second[4]->data(), file->data() + spans[4].begin);
}

// A file made mostly of texts that are not kept (large notes) is not held for the few that are:
// those are copied out of it.
TEST(ItemTexts, AFileMostlyOfOtherTextsIsNotHeldForTheKeptOnes) {
  ItemTexts texts([](std::string& out, const Item& item) { serialize_item_pretty(out, item, 2); });
  const std::vector<Item> items = {sample(1), sample(2)};
  FileOfItems loaded = file_of(items, std::string(100000, ' '));
  texts.keep_loaded(loaded.file, loaded.items, loaded.spans);
  const std::weak_ptr<std::string> held = loaded.file;
  loaded.file.reset();
  EXPECT_TRUE(held.expired());
  const auto out = texts.texts(loaded.items);
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(*out[i], pretty(items[i]));
}

}  // namespace
}  // namespace tessary
