#include "library/item_text_cache.h"

#include "library/item_fingerprint.h"
#include "library/item_json.h"

namespace tessary {

std::vector<std::string_view> ItemTextCache::pieces(std::span<const Item> items) {
  ++call_;
  uncached_.clear();
  std::vector<std::string_view> out;
  if (items.empty()) {
    out.push_back("[]");
    return out;
  }
  out.reserve(items.size() * 2 + 2);
  out.push_back("[");
  // Every item's text first, then the views: a text made for a later item must not move one that
  // an earlier item's view points into.
  std::vector<const std::string*> texts;
  texts.reserve(items.size());
  std::vector<std::size_t> shared;  // items whose id another item has, by place
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    auto [it, added] = entries_.try_emplace(item.id);
    Entry& entry = it->second;
    if (!added && entry.used == call_) {
      shared.push_back(i);
      texts.push_back(nullptr);
      continue;
    }
    const std::uint64_t fingerprint = item_fingerprint(item);
    if (added || entry.fingerprint != fingerprint) {
      entry.text.clear();
      serialize_item_pretty(entry.text, item, 2);
      entry.fingerprint = fingerprint;
    }
    entry.used = call_;
    texts.push_back(&entry.text);
  }
  uncached_.reserve(shared.size());
  for (std::size_t i : shared) {
    uncached_.emplace_back();
    serialize_item_pretty(uncached_.back(), items[i], 2);
    texts[i] = &uncached_.back();
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.push_back(i == 0 ? std::string_view("\n  ") : std::string_view(",\n  "));
    out.push_back(*texts[i]);
  }
  out.push_back("\n]");
  // Items that left the list leave the cache too.
  if (entries_.size() > items.size()) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.used != call_; });
  }
  return out;
}

}  // namespace tessary
