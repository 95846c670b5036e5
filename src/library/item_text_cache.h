#pragma once
// The pretty texts of items as items.json holds them, kept from one save to the next so that a save
// serialises only the items that changed since (an item is known by its id and its fingerprint).
// The texts of large items are not kept: those are written afresh at every save, one at a time, so
// that a library of a few large notes does not hold each of them twice.
// After a load the texts are the loaded file's own, until their items change: the first save writes
// no more texts than a later one. An item that has not changed since it was read is written back as
// the file held it.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "library/item.h"
#include "library/item_texts.h"
#include "platform/atomic_file.h"

namespace tessary {

class ItemTextCache {
 public:
  // An item whose title and text together are longer than this is not kept.
  static constexpr std::size_t kKeptUpTo = 64 << 10;

  // Gives the whole items.json text for the list to `put` in pieces, in order ("[", each item's
  // text with its separator, "\n]"), byte for byte what `items_pretty_text` gives; stops when `put`
  // says false.
  void write(std::span<const Item> items, const platform::PieceSink& put);

  // Offers `spans[i]` of `file` to the next write as the text of `items[i]`: the items just read
  // from that file, before anything changed them.
  void keep_loaded(std::shared_ptr<const std::string> file, std::span<const Item> items,
                   std::span<const TextSpan> spans);

 private:
  ItemTexts texts_{write_stored_item};

  static void write_stored_item(std::string& out, const Item& item);
};

}  // namespace tessary
