#pragma once
// The two written forms of items: compact (sync records, list replies) and pretty (items.json and
// collections.json: two spaces per level, one entry per line, no newline after the last bracket).
#include <span>
#include <string>

#include "library/collections.h"
#include "library/item.h"

namespace tessary {

// Appends the item as one JSON object with no white space between tokens.
void serialize_item(std::string& out, const Item& item);

// Appends the item in the pretty form; `indent` is the number of spaces of the line it starts on.
void serialize_item_pretty(std::string& out, const Item& item, int indent);

// A generous estimate of the compact size of the items, for reserving a buffer.
std::size_t estimated_size(std::span<const Item> items);

// items.json: one array of items in the pretty form ("[]" for none).
std::string items_pretty_text(std::span<const Item> items);

// collections.json: {"folders": [...], "tags": [...]} in the pretty form.
std::string collections_pretty_text(const Collections& collections);

}  // namespace tessary
