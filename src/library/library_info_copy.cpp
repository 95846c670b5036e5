#include "library/library_info_copy.h"

#include <chrono>
#include <optional>
#include <thread>

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSliceHold = std::chrono::milliseconds(2);
constexpr std::size_t kItemsPerClockRead = 128;
constexpr int kStartsInSlices = 3;
// The longest a slice waits for the threads waiting for the library to have had it.
constexpr auto kGiveWay = std::chrono::milliseconds(20);

LibraryInfoCopy start_copy(const LibraryData& library) {
  return LibraryInfoCopy{.media = {.library_dir = library.library_dir, .items = {}},
                         .counts = LibraryCounts(library),
                         .save_images_dir = library.settings.saveImagesDir};
}

// Copies the items from `next` on until they are all copied (true) or `until` has passed.
bool copy_items(const LibraryData& library, std::size_t& next, LibraryInfoCopy& copy,
                Clock::time_point until) {
  const std::vector<Item>& items = library.items;
  copy.media.items.reserve(items.size());
  while (next < items.size()) {
    const std::size_t end = std::min(items.size(), next + kItemsPerClockRead);
    for (; next < end; ++next) {
      const Item& item = items[next];
      copy.media.items.push_back({item.id, item.status, item.assets});
      copy.counts.add(item);
    }
    if (next < items.size() && Clock::now() >= until) return false;
  }
  return true;
}

// One try in slices; none when the library changed between two of them.
std::optional<LibraryInfoCopy> copy_in_slices(LibraryStore& store) {
  std::optional<LibraryInfoCopy> copy;
  std::uint64_t generation = 0;
  std::size_t next = 0;
  while (true) {
    {
      auto library = store.lock();
      if (!copy) {
        copy.emplace(start_copy(*library));
        generation = store.generation();
      } else if (store.generation() != generation) {
        return std::nullopt;
      }
      if (copy_items(*library, next, *copy, Clock::now() + kSliceHold)) return copy;
    }
    // Lets the threads that wait for the library take it before the next slice (a lock let go
    // is not handed to a waiter: the thread that let it go would most often take it again).
    const Clock::time_point give_way_until = Clock::now() + kGiveWay;
    while (store.has_waiters() && Clock::now() < give_way_until) std::this_thread::yield();
  }
}

}  // namespace

LibraryInfoCopy copy_library_info(LibraryStore& store) {
  for (int start = 0; start < kStartsInSlices; ++start) {
    if (std::optional<LibraryInfoCopy> copy = copy_in_slices(store)) return std::move(*copy);
  }
  auto library = store.lock();
  LibraryInfoCopy copy = start_copy(*library);
  std::size_t next = 0;
  copy_items(*library, next, copy, Clock::time_point::max());
  return copy;
}

}  // namespace tessary
