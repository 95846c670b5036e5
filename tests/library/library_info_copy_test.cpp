#include "library/library_info_copy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "library/library_media.h"
#include "library/library_overview.h"
#include "library/library_store.h"

namespace tessary {
namespace {

constexpr std::size_t kItems = 40'000;

LibraryData many_items() {
  LibraryData library;
  library.library_dir = "/library";
  library.collections.folders = {"收件箱", "旅行"};
  for (std::size_t n = 0; n < kItems; ++n) {
    Item item;
    item.id = "item-" + std::to_string(n);
    item.status = ItemStatus::Ready;
    item.assets = {Asset{AssetKind::Image, "media/" + item.id + "/1.jpg", std::nullopt}};
    item.collection = n % 3 == 0 ? "旅行" : "收件箱";
    item.tags = {"海边", "tag" + std::to_string(n % 7)};
    library.items.push_back(std::move(item));
  }
  return library;
}

Json info_of(const LibraryInfoCopy& copy) {
  return library_info_json(copy.counts, MediaFigures{}, "1.0.0", "");
}

// Copied a slice at a time with nothing changing, the copy is the one a single hold gives.
TEST(LibraryInfoCopy, InSlicesItIsTheCopyOfOneHold) {
  LibraryStore store(many_items());
  const LibraryInfoCopy copy = copy_library_info(store);
  auto library = store.lock();
  EXPECT_EQ(info_of(copy), library_info_json(*library, MediaFigures{}, "1.0.0", ""));
  const LibraryMedia whole = library_media(*library);
  ASSERT_EQ(copy.media.items.size(), whole.items.size());
  for (std::size_t i = 0; i < whole.items.size(); ++i) {
    EXPECT_EQ(copy.media.items[i].id, whole.items[i].id);
    EXPECT_EQ(copy.media.items[i].assets, whole.items[i].assets);
  }
}

void flip_every_item(LibraryData& library) {
  for (Item& item : library.items) {
    item.favorite = !item.favorite;
    item.status = item.status == ItemStatus::Ready ? ItemStatus::Failed : ItemStatus::Ready;
  }
}

// Every change flips every item's favorite mark and status at once, now and then between two
// slices of a copy, through `change` or as a sync commit does: each copy still holds all items as
// they stood at one moment.
TEST(LibraryInfoCopy, ACopyIsOfOneStateWhileEveryItemChanges) {
  LibraryStore store(many_items());
  std::atomic<bool> done{false};
  std::thread changer([&] {
    std::mt19937 random(29);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) {
      if (random() % 2 == 0) {
        (void)store.change([](LibraryData& library) -> Result<LibraryChange> {
          flip_every_item(library);
          return LibraryChange{};  // nothing to save
        });
      } else {
        // As a sync commit changes the library: under the lock, forgetting the media it moves.
        auto library = store.lock();
        store.media_sizes().forget_all();
        flip_every_item(*library);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    }
  });
  for (int round = 0; round < 30; ++round) {
    const LibraryInfoCopy copy = copy_library_info(store);
    const auto favorites = info_of(copy)["favoriteCount"].get<std::size_t>();
    EXPECT_TRUE(favorites == 0 || favorites == kItems) << favorites;
    ASSERT_EQ(copy.media.items.size(), kItems);
    const ItemStatus first = copy.media.items.front().status;
    EXPECT_EQ(first == ItemStatus::Ready ? 0 : kItems, favorites);
    for (const ItemMedia& item : copy.media.items) {
      if (item.status != first) {
        ADD_FAILURE() << item.id << " was copied from another state";
        break;
      }
    }
  }
  done = true;
  changer.join();
}

}  // namespace
}  // namespace tessary
