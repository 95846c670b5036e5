#pragma once
// Dotted paths into a JSON value: "note.noteDetailMap.*.note", "imageList.0.url".
// A step names an object member exactly, indexes an array in decimal ("+1" too), or, as "*", takes
// the first member (in byte order of the names) whose value is not null.
#include <optional>
#include <string>
#include <string_view>

#include "archiving/sorted_json.h"

namespace tessary {

// The value at the path (it may be null), or nullptr when a step does not resolve.
const SortedJson* json_path_get(const SortedJson& value, std::string_view path);

// A string that is not blank (returned as it is, untrimmed) or a number as the JSON writer writes
// it; none for anything else.
std::optional<std::string> json_path_text(const SortedJson& value, std::string_view path);

}  // namespace tessary
