#pragma once
// The one JSON text writer for strings in the library files and settings.json: the quotation mark,
// the backslash and U+0000..U+001F are escaped ("\b", "\t", "\n", "\f", "\r", the rest "\u00xx"),
// everything else, non-ASCII text included, is written as itself.
#include <string>
#include <string_view>

namespace tessary {

void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

}  // namespace tessary
