#pragma once
// The pretty texts of items as items.json holds them, kept from one save to the next so that a save
// serialises only the items that changed since (an item is known by its id and its fingerprint).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/item.h"
#include "library/item_texts.h"

namespace tessary {

class ItemTextCache {
 public:
  // The pieces of the whole items.json text for the list, in order ("[", each item's text with
  // its separator, "\n]"), byte for byte what `items_pretty_text` gives. The views stay valid until
  // the next call.
  std::vector<std::string_view> pieces(std::span<const Item> items);

 private:
  ItemTexts texts_{write_stored_item};
  std::vector<std::shared_ptr<const std::string>> held_;  // what the last pieces point into

  static void write_stored_item(std::string& out, const Item& item);
};

}  // namespace tessary
