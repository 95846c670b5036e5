#pragma once
// The reply of `list_items`: the items newest first (equal times keep library order), each in the
// compact form with "libraryDir" added last, as one JSON array text. It is written in two steps:
// the items' texts are taken from a cache that keeps each item's text until the item changes,
// holding the store's writers' lock (the items cannot change meanwhile) but not its lock, so that
// the lock's readers are not held up by the sort and the texts; the whole text is joined from
// them once the writers' lock is released. The reply of `get_items` holds the items of some ids
// alone, in the same order and form.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/item.h"
#include "library/item_texts.h"

namespace tessary {

class LibraryStore;

// What the reply is joined from. The texts are shared and never change: they stay valid whatever
// the library does after the lock is released.
struct ItemListParts {
  std::vector<KeptText> items;  // each object without its closing brace
  std::string dir_member;       // ,"libraryDir":"<folder>"}
};

// How an item stands in the reply: its compact text without the closing brace, which the
// "libraryDir" member closes.
void write_listed_item(std::string& out, const Item& item);

// Holding the writers' lock alone: the parts of the reply (the library's cache keeps the texts).
ItemListParts item_list_parts(LibraryStore& store);
// Without any lock: the reply's text.
std::string item_list_text(const ItemListParts& parts);
// Both steps at once.
std::string item_list_reply_text(LibraryStore& store);

// The items whose id is among `ids`, in the list's order and form; ids no item has are left out.
// Copies them under the lock, a short read, and writes them once it is let go.
std::string item_list_reply_text(LibraryStore& store, const std::vector<std::string>& ids);

}  // namespace tessary
