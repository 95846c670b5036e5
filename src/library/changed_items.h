#pragma once
// What one change of the library did to its items, as "library-changed" tells the pages: the ids
// of the items it added or changed, the ids of those it removed, or that the whole library may
// have changed. A page reads by id only the items named, and the whole list again on `all`.
#include <cstddef>
#include <string>
#include <vector>

#include "common/json.h"

namespace tessary {

// More names than this in one change, and the pages are told that everything changed.
inline constexpr std::size_t kMostNamedItems = 1000;

struct ChangedItems {
  bool all = false;
  std::vector<std::string> ids;      // added or changed
  std::vector<std::string> removed;  // gone from the library

  static ChangedItems everything() { return ChangedItems{.all = true, .ids = {}, .removed = {}}; }
  static ChangedItems item(std::string id) {
    return ChangedItems{.all = false, .ids = {std::move(id)}, .removed = {}};
  }
  static ChangedItems removed_item(std::string id) {
    return ChangedItems{.all = false, .ids = {}, .removed = {std::move(id)}};
  }

  // Nothing named: a change of the collections alone, or none at all.
  bool empty() const { return !all && ids.empty() && removed.empty(); }
  // After a change was taken back: every item it named is read again, whether it is there or not.
  ChangedItems taken_back() const;
};

// The payload of "library-changed": {"all": bool, "ids": [...], "removed": [...]}, each id named
// once in its list; more than `kMostNamedItems` names in all become {"all": true} with both lists
// empty.
Json library_changed_payload(const ChangedItems& changed);

}  // namespace tessary
