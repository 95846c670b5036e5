/*
 * Checks library_changed_payload, which turns a ChangedItems into the object the library-changed
 * event carries, with the keys all, ids and removed. It also checks ChangedItems::taken_back,
 * which turns a change that was undone into the items to read again.
 */
#include "library/changed_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> ids;
  for (int n = 0; n < count; ++n) ids.push_back(prefix + std::to_string(n));
  return ids;
}

struct PayloadCase {
  const char* name;
  ChangedItems changed;
  bool all;
  std::size_t ids;
  std::size_t removed;
};

// What "library-changed" carries for what a change did.
TEST(ChangedItems, ThePayloadNamesEachItemOnceOrSaysAll) {
  // twice holds a0 to a599 two times. That is 1,200 names but only 600 distinct ids, so the limit
  // below counts ids after duplicates go.
  std::vector<std::string> twice = numbered("a", 600);
  const std::vector<std::string> more = numbered("a", 600);
  twice.insert(twice.end(), more.begin(), more.end());
  // Up to 1,000 names in ids and removed together, each name is listed. From 1,001 the payload
  // says all and sends both lists empty, as it does whenever all is set.
  const PayloadCase cases[] = {
      {"nothing named: the collections alone", ChangedItems{}, false, 0, 0},
      {"an id named twice is sent once",
       {.all = false, .ids = {"a", "b", "a"}, .removed = {}},
       false,
       2,
       0},
      {"1,000 names in all",
       {.all = false, .ids = numbered("a", 600), .removed = numbered("r", 400)},
       false,
       600,
       400},
      {"1,001 names in all",
       {.all = false, .ids = numbered("a", 600), .removed = numbered("r", 401)},
       true,
       0,
       0},
      {"1,200 names of 600 ids", {.all = false, .ids = twice, .removed = {}}, false, 600, 0},
      {"everything", ChangedItems::everything(), true, 0, 0},
      {"everything, with names", {.all = true, .ids = {"a"}, .removed = {"b"}}, true, 0, 0},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Json payload = library_changed_payload(c.changed);
    ASSERT_TRUE(payload.is_object());
    EXPECT_EQ(payload.size(), 3u);
    EXPECT_EQ(payload["all"], c.all);
    EXPECT_EQ(payload["ids"].size(), c.ids);
    EXPECT_EQ(payload["removed"].size(), c.removed);
  }
  // A repeated id is dropped at its later places, so ids keep the order in which they first
  // appear.
  EXPECT_EQ(
      library_changed_payload({.all = false, .ids = {"b", "a", "b"}, .removed = {"c"}}).dump(),
      R"({"all":false,"ids":["b","a"],"removed":["c"]})");
}

// A change taken back after a failed save: every item it named is read again, the removed ones
// included (they are back).
TEST(ChangedItems, ATakenBackChangeNamesItsItemsToReadAgain) {
  // The removed ids move into ids and removed is left empty. An all change and an empty change
  // stay as they are.
  const ChangedItems back = ChangedItems{.all = false, .ids = {"a"}, .removed = {"b"}}.taken_back();
  EXPECT_EQ(library_changed_payload(back).dump(), R"({"all":false,"ids":["a","b"],"removed":[]})");
  EXPECT_TRUE(ChangedItems::everything().taken_back().all);
  EXPECT_TRUE(ChangedItems{}.taken_back().empty());
}

}  // namespace
}  // namespace tessary
