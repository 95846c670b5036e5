#include "library/item_list_reply.h"

#include <algorithm>

#include "common/json_text.h"
#include "library/item_json.h"
#include "library/large_buffer.h"
#include "library/path_text.h"

namespace tessary {

std::string item_list_reply_text(const LibraryData& library) {
  std::vector<const Item*> order;
  order.reserve(library.items.size());
  for (const Item& item : library.items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(),
                   [](const Item* a, const Item* b) { return a->createdAt > b->createdAt; });

  std::string dir_member = ",\"libraryDir\":";
  append_json_string(dir_member, path_text(library.library_dir));
  dir_member.push_back('}');

  std::string out;
  reserve_large(out, estimated_size(library.items) + library.items.size() * dir_member.size() + 2);
  out.push_back('[');
  for (const Item* item : order) {
    if (out.size() > 1) out.push_back(',');
    serialize_item(out, *item);
    out.pop_back();  // the closing brace, reopened for libraryDir
    out += dir_member;
  }
  out.push_back(']');
  return out;
}

}  // namespace tessary
