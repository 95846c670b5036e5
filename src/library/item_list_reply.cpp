/*
 * Builds the JSON array replies of item lists. Each entry is an item's compact text with its
 * closing brace removed, followed by one shared member that holds the library folder and closes
 * the object. The full list comes from the store's saved list_texts through read_saved, sorted
 * newest first and joined by item_list_text. A list by ids instead copies the matching items under
 * the store's lock and writes them afresh.
 */
#include "library/item_list_reply.h"

#include <algorithm>
#include <unordered_set>

#include "common/json_text.h"
#include "library/item_json.h"
#include "library/large_buffer.h"
#include "library/library_data.h"
#include "library/library_store.h"
#include "library/path_text.h"

namespace tessary {

// Relies on serialize_item ending with '}'; the caller must append a member that closes the object
// again, as library_dir_member does.
void write_listed_item(std::string& out, const Item& item) {
  serialize_item(out, item);
  out.pop_back();  // the closing brace, reopened for libraryDir
}

namespace {

// The list's order: newest first, equal times in the order given (the library's).
void sort_newest_first(std::vector<const Item*>& order) {
  // stable_sort keeps library order among equal createdAt values, so repeated calls give the same
  // order.
  std::stable_sort(order.begin(), order.end(),
                   [](const Item* a, const Item* b) { return a->createdAt > b->createdAt; });
}

std::string library_dir_member(const std::filesystem::path& library_dir) {
  // Starts with its comma and ends with the item's closing brace; built once per reply and
  // appended after every item.
  std::string member = ",\"libraryDir\":";
  append_json_string(member, path_text(library_dir));
  member.push_back('}');
  return member;
}

// Reads the items, the folder and `list_texts` only, as `LibraryStore::read_saved` allows.
ItemListParts gather_parts(LibraryData& library) {
  std::vector<const Item*> order;
  order.reserve(library.items.size());
  for (const Item& item : library.items) order.push_back(&item);
  sort_newest_first(order);
  ItemListParts parts;
  parts.items = library.list_texts.texts(order);
  parts.dir_member = library_dir_member(library.library_dir);
  return parts;
}

}  // namespace

ItemListParts item_list_parts(LibraryStore& store) {
  return store.read_saved(gather_parts);
}

std::string item_list_text(const ItemListParts& parts) {
  // Per item: its text, the folder member and one comma. Example: 3 texts of 100 bytes with a
  // 30-byte member reserve 2 + 93 + 300 = 395, one more than the 394 written.
  std::size_t size = 2 + parts.items.size() * (parts.dir_member.size() + 1);
  for (const auto& text : parts.items) size += text->size();
  std::string out;
  reserve_large(out, size);
  out.push_back('[');
  for (const auto& text : parts.items) {
    // Anything past '[' means an entry is already written, so every entry but the first gets a
    // comma.
    if (out.size() > 1) out.push_back(',');
    out += *text;
    out += parts.dir_member;
  }
  out.push_back(']');
  return out;
}

std::string item_list_reply_text(LibraryStore& store) {
  return item_list_text(item_list_parts(store));
}

std::string item_list_reply_text(LibraryStore& store, const std::vector<std::string>& ids) {
  // Each matching item is listed once, however often its id is asked for.
  const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  std::vector<Item> found;
  std::string dir_member;
  {
    // Items are copied out under the lock, so sorting and writing happen after it is released.
    auto library = store.lock();
    for (const Item& item : library->items) {
      if (wanted.contains(item.id)) found.push_back(item);
    }
    dir_member = library_dir_member(library->library_dir);
  }
  std::vector<const Item*> order;
  order.reserve(found.size());
  for (const Item& item : found) order.push_back(&item);
  sort_newest_first(order);
  std::string out = "[";
  for (const Item* item : order) {
    if (out.size() > 1) out.push_back(',');
    write_listed_item(out, *item);
    out += dir_member;
  }
  out.push_back(']');
  return out;
}

}  // namespace tessary
