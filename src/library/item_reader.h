#pragma once
// The strict readers of items and of the library files: keys matched exactly, unknown keys skipped
// (their values must still be well-formed JSON), a missing required key, a known key given twice or
// a value of the wrong type fails the read. Items are read straight from the bytes into records.
#include <simdjson.h>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/text_span.h"
#include "library/collections.h"
#include "library/item.h"

namespace tessary {

// An item from a reader positioned at a value.
Result<Item> read_item(simdjson::ondemand::value value);
// JSON null is no item; anything else is read with read_item.
Result<std::optional<Item>> read_optional_item(simdjson::ondemand::value value);

// The items of items.json and, when the text was read in parts, where each one's text lies in it
// (its object alone, without the white space around it); no spans otherwise.
struct ItemsRead {
  std::vector<Item> items;
  std::vector<TextSpan> spans;
};

// The whole text of items.json, pretty or compact: white space, one array of items, white space.
// The padded form reads the bytes in place: they must carry simdjson::SIMDJSON_PADDING spare bytes.
// A large text is read on several threads at once (read_items_split).
Result<ItemsRead> read_items_padded(simdjson::padded_string_view text);
Result<std::vector<Item>> read_items_text(std::string_view text);

// The same reading with the array split at line breaks into `parts` pieces whose elements are read
// at once; whatever does not split cleanly is read again as one document, so the outcome is always
// that of the one-document reader. 0 parts: one document at once.
Result<std::vector<Item>> read_items_split(simdjson::padded_string_view text, unsigned parts);

// The whole text of collections.json: one object with `folders` and `tags` (lists of texts), a
// missing key taking its default.
Result<Collections> read_collections_text(std::string_view text);

}  // namespace tessary
