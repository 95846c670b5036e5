#pragma once
#include <string>
#include <string_view>

#include "library/item.h"

namespace tessary {

// A new random UUID version 4, lowercase and hyphenated (8-4-4-4-12).
std::string new_uuid_v4();

// A new pending item: fresh id, url and title = the link (empty for a text item), the given source
// name, createdAt now, collection "收件箱", no text, tags, assets or counts. Callers set further
// fields before adding it.
Item new_item(std::string_view link, std::string_view source_name);

}  // namespace tessary
