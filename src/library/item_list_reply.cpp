#include "library/item_list_reply.h"

#include <algorithm>

#include "common/json_text.h"
#include "library/item_fingerprint.h"
#include "library/item_json.h"
#include "library/large_buffer.h"
#include "library/library_data.h"
#include "library/path_text.h"

namespace tessary {
namespace {

std::shared_ptr<const std::string> open_item_text(const Item& item) {
  auto text = std::make_shared<std::string>();
  serialize_item(*text, item);
  text->pop_back();  // the closing brace, reopened for libraryDir
  return text;
}

}  // namespace

std::vector<std::shared_ptr<const std::string>> ItemListTexts::texts(
    std::span<const Item* const> items) {
  ++call_;
  std::vector<std::shared_ptr<const std::string>> out;
  out.reserve(items.size());
  for (const Item* item : items) {
    auto [it, added] = entries_.try_emplace(item->id);
    Entry& entry = it->second;
    if (!added && entry.used == call_) {
      out.push_back(open_item_text(*item));
      continue;
    }
    const std::uint64_t fingerprint = item_fingerprint(*item);
    if (added || entry.fingerprint != fingerprint || !entry.text) {
      entry.text = open_item_text(*item);
      entry.fingerprint = fingerprint;
    }
    entry.used = call_;
    out.push_back(entry.text);
  }
  // Items that left the list leave the cache too.
  if (entries_.size() > items.size()) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.used != call_; });
  }
  return out;
}

ItemListParts item_list_parts(LibraryData& library) {
  std::vector<const Item*> order;
  order.reserve(library.items.size());
  for (const Item& item : library.items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(),
                   [](const Item* a, const Item* b) { return a->createdAt > b->createdAt; });
  ItemListParts parts;
  parts.items = library.list_texts.texts(order);
  parts.dir_member = ",\"libraryDir\":";
  append_json_string(parts.dir_member, path_text(library.library_dir));
  parts.dir_member.push_back('}');
  return parts;
}

std::string item_list_text(const ItemListParts& parts) {
  std::size_t size = 2 + parts.items.size() * (parts.dir_member.size() + 1);
  for (const auto& text : parts.items) size += text->size();
  std::string out;
  reserve_large(out, size);
  out.push_back('[');
  for (const auto& text : parts.items) {
    if (out.size() > 1) out.push_back(',');
    out += *text;
    out += parts.dir_member;
  }
  out.push_back(']');
  return out;
}

std::string item_list_reply_text(LibraryData& library) {
  return item_list_text(item_list_parts(library));
}

}  // namespace tessary
