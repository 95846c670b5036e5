/*
 * Builds the "library-changed" payload from a ChangedItems. Each id list is deduplicated in first
 * order, and the payload collapses to all when the names exceed kMostNamedItems. It also gives the
 * set of items to read again after a change is taken back.
 */
#include "library/changed_items.h"

#include <string_view>
#include <unordered_set>

namespace tessary {
namespace {

// The ids in their first order, each once.
Json id_list(const std::vector<std::string>& ids) {
  Json list = Json::array();
  // The views point into ids, which outlives the loop.
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) list.push_back(id);
  }
  return list;
}

}  // namespace

ChangedItems ChangedItems::taken_back() const {
  if (all) return everything();
  ChangedItems back{.all = false, .ids = ids, .removed = {}};
  // Removed ids join ids because an undone removal brings the item back, so the page must read it
  // again.
  back.ids.insert(back.ids.end(), removed.begin(), removed.end());
  return back;
}

Json library_changed_payload(const ChangedItems& changed) {
  Json ids = changed.all ? Json::array() : id_list(changed.ids);
  Json removed = changed.all ? Json::array() : id_list(changed.removed);
  // The limit counts names after deduplication: 600 changed plus 401 removed give 1001, so all is
  // sent with both lists empty.
  const bool all = changed.all || ids.size() + removed.size() > kMostNamedItems;
  Json payload = Json::object();
  payload["all"] = all;
  payload["ids"] = all ? Json::array() : std::move(ids);
  payload["removed"] = all ? Json::array() : std::move(removed);
  return payload;
}

}  // namespace tessary
