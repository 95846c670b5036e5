#include "library/item_text_cache.h"

#include "library/item_json.h"

namespace tessary {

void ItemTextCache::write_stored_item(std::string& out, const Item& item) {
  serialize_item_pretty(out, item, 2);
}

std::vector<std::string_view> ItemTextCache::pieces(std::span<const Item> items) {
  std::vector<const Item*> order;
  order.reserve(items.size());
  for (const Item& item : items) order.push_back(&item);
  held_ = texts_.texts(order);
  std::vector<std::string_view> out;
  if (items.empty()) {
    out.push_back("[]");
    return out;
  }
  out.reserve(items.size() * 2 + 2);
  out.push_back("[");
  for (std::size_t i = 0; i < held_.size(); ++i) {
    out.push_back(i == 0 ? std::string_view("\n  ") : std::string_view(",\n  "));
    out.push_back(*held_[i]);
  }
  out.push_back("\n]");
  return out;
}

}  // namespace tessary
