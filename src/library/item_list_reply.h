#pragma once
// The reply of `list_items`: the items newest first (equal times keep library order), each in the
// compact form with "libraryDir" added last, as one JSON array text. It is written in two steps so
// that the library's lock is held for the short one only: under the lock the items' texts are
// taken from a cache that keeps each item's text until the item changes; the whole text is joined
// from them once the lock is released.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/item.h"

namespace tessary {

struct LibraryData;

// What the reply is joined from. The texts are shared and never change: they stay valid whatever
// the library does after the lock is released.
struct ItemListParts {
  std::vector<std::shared_ptr<const std::string>> items;  // each object without its closing brace
  std::string dir_member;                                 // ,"libraryDir":"<folder>"}
};

// The items' compact texts as last listed, by id, each with the fingerprint it was written for.
class ItemListTexts {
 public:
  ItemListTexts() = default;
  // A copy of a library starts with an empty cache of its own.
  ItemListTexts(const ItemListTexts&) {}
  ItemListTexts& operator=(const ItemListTexts&) {
    entries_.clear();
    return *this;
  }
  ItemListTexts(ItemListTexts&&) noexcept = default;
  ItemListTexts& operator=(ItemListTexts&&) noexcept = default;

  // The texts of the items in the order given: an item's text is written only when the item is new
  // or changed; items that share an id are written afresh each time, outside the cache.
  std::vector<std::shared_ptr<const std::string>> texts(std::span<const Item* const> items);

 private:
  struct Entry {
    std::uint64_t fingerprint = 0;
    std::uint64_t used = 0;  // the call that last gave out this text
    std::shared_ptr<const std::string> text;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t call_ = 0;
};

// Under the library's lock: the parts of the reply (the library's cache keeps the texts).
ItemListParts item_list_parts(LibraryData& library);
// Without the lock: the reply's text.
std::string item_list_text(const ItemListParts& parts);
// Both steps at once.
std::string item_list_reply_text(LibraryData& library);

}  // namespace tessary
