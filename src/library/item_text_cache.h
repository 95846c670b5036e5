#pragma once
// The pretty texts of items as items.json holds them, kept from one save to the next so that a save
// serialises only the items that changed since (an item is known by its id and its fingerprint).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/item.h"

namespace tessary {

class ItemTextCache {
 public:
  ItemTextCache() = default;
  // A copy of a library starts with an empty cache of its own: texts are never shared.
  ItemTextCache(const ItemTextCache&) {}
  ItemTextCache& operator=(const ItemTextCache&) {
    entries_.clear();
    return *this;
  }
  ItemTextCache(ItemTextCache&&) noexcept = default;
  ItemTextCache& operator=(ItemTextCache&&) noexcept = default;

  // The pieces of the whole items.json text for the list, in order ("[", each item's text with
  // its separator, "\n]"), byte for byte what `items_pretty_text` gives. The views stay valid until
  // the next call. Items that share an id are written afresh each time, outside the cache.
  std::vector<std::string_view> pieces(std::span<const Item> items);

 private:
  struct Entry {
    std::uint64_t fingerprint = 0;
    std::uint64_t used = 0;  // the call that last gave out this text
    std::string text;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::vector<std::string> uncached_;  // texts of items whose id another item of the list has
  std::uint64_t call_ = 0;
};

}  // namespace tessary
