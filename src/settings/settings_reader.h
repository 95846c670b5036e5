#pragma once
// The two readers of `Settings`. Both take an object (every missing key takes its default, keys
// that are not among the 36 are skipped) or an array of the values in key order (missing trailing
// values take their defaults; more than 36 fail), accept only the exact JSON type of each key, and
// fail the whole read on the first fault; a value of any other shape fails as not being "struct
// Settings".
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "settings/settings.h"

namespace tessary {

// The file reader: one JSON value from the start of the bytes (no byte-order mark, nesting up to
// 128 levels, a key repeated in an object fails with "duplicate field `{key}`"). What follows the
// value is not looked at.
Result<Settings> parse_settings(std::string_view bytes);

// The whole text of settings.json: `parse_settings`, after which only white space may follow.
Result<Settings> settings_from_file_text(std::string_view text);

// The value reader, for an argument the framework has already parsed.
Result<Settings> settings_from_value(const Json& value);

}  // namespace tessary
