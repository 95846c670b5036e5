#pragma once
// The two written forms of `Settings`, both listing the 36 keys in their one order.
#include <string>

#include "common/json.h"
#include "settings/settings.h"

namespace tessary {

// The text of settings.json: two-space indentation, one entry per line, `shortcutTags` as "[]" when
// empty or one element per line, non-ASCII text as itself, no line break after the closing brace.
std::string settings_file_text(const Settings& s);

// The record as one JSON object (the reply of get_settings; written compact).
Json settings_json(const Settings& s);

}  // namespace tessary
