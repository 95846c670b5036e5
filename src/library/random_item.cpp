/*
 * Picks a random ready item and holds the library lock for the whole scan.
 */
#include "library/random_item.h"

#include <random>
#include <vector>

#include "app/app_state.h"
#include "library/library_store.h"

namespace tessary {

std::optional<std::string> pick_random_ready_item(AppState& state) {
  // Seeded once per thread from a single random_device draw.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  auto library = state.library_store->lock();
  std::vector<const Item*> ready;
  for (const Item& item : library->items) {
    if (item.status == ItemStatus::Ready) ready.push_back(&item);
  }
  // Needed because with an empty list, ready.size() - 1 would wrap around to the largest value.
  if (ready.empty()) return std::nullopt;
  std::uniform_int_distribution<std::size_t> pick(0, ready.size() - 1);
  return ready[pick(generator)]->id;
}

}  // namespace tessary
