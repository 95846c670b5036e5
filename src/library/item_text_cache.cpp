/*
 * Writes the stored items.json text, reusing cached pretty texts for small items. An item is kept
 * in the cache only while its title and text together are at most kKeptUpTo bytes; larger items
 * are serialized afresh on each write. write and keep_loaded apply that same test, so the cached
 * texts line up with the kept items in order.
 */
#include "library/item_text_cache.h"

#include <memory>
#include <string>
#include <vector>

#include "library/item_json.h"

namespace tessary {
namespace {

// write and keep_loaded must both apply exactly this test, or the texts and items would fall out
// of step.
bool is_kept(const Item& item) {
  return item.title.size() + item.text.size() <= ItemTextCache::kKeptUpTo;
}

}  // namespace

void ItemTextCache::write_stored_item(std::string& out, const Item& item) {
  serialize_item_pretty(out, item, 2);
}

void ItemTextCache::write(std::span<const Item> items, const platform::PieceSink& put) {
  std::vector<const Item*> kept;
  kept.reserve(items.size());
  for (const Item& item : items) {
    if (is_kept(item)) kept.push_back(&item);
  }
  // The loop below takes the next text whenever an item passes is_kept, so it relies on one text
  // per kept pointer, in the same order.
  const std::vector<KeptText> texts = texts_.texts(kept);
  if (items.empty()) {
    put("[]");
    return;
  }
  // A false return from put stops the writing at once.
  if (!put("[")) return;
  auto next_kept = texts.begin();
  std::string fresh;  // a large item's text, while it is written
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Each item sits on its own line after two spaces, for example [\n  {…},\n  {…}\n].
    if (!put(i == 0 ? std::string_view("\n  ") : std::string_view(",\n  "))) return;
    if (is_kept(items[i])) {
      if (!put(**next_kept++)) return;
      continue;
    }
    fresh.clear();
    write_stored_item(fresh, items[i]);
    if (!put(fresh)) return;
  }
  put("\n]");
}

void ItemTextCache::keep_loaded(std::shared_ptr<const std::string> file,
                                std::span<const Item> items, std::span<const TextSpan> spans) {
  std::vector<const Item*> kept;
  std::vector<TextSpan> kept_spans;
  kept.reserve(items.size());
  kept_spans.reserve(items.size());
  // The spans run parallel to the items, one per item. Only the kept items' spans are passed on.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!is_kept(items[i])) continue;
    kept.push_back(&items[i]);
    kept_spans.push_back(spans[i]);
  }
  texts_.keep_loaded(std::move(file), kept, kept_spans);
}

}  // namespace tessary
