#pragma once
// The changes of `update_item`, applied in field order.
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "library/item.h"

namespace tessary {

struct ItemPatch {
  std::optional<std::string> collection;
  std::optional<std::vector<std::string>> tags;
  std::optional<bool> favorite;
  std::optional<std::string> title;
  std::optional<std::string> text;
};

// An object (absent or null keys change nothing, other keys ignored) or an array of the five values
// in field order. The failure text is the reader's cause.
Result<ItemPatch> read_item_patch(const Json& value);

// collection (trimmed, ignored when blank), tags (normalised), favorite, title, text.
void apply_item_patch(Item& item, const ItemPatch& patch);

}  // namespace tessary
