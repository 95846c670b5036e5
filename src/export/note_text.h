#pragma once
// The small text functions of the note formats: the quoted front-matter value, an image's file
// extension, the title shown for an item and the note's time stamp.
#include <string>
#include <string_view>

#include "library/timestamp.h"

namespace tessary {

// The text as a YAML double-quoted scalar: backslash, double quote, line feed, carriage return and
// tab escaped ("\\", "\"", "\n", "\r", "\t"), U+2028 made a space, everything else unchanged.
std::string yaml_quote(std::string_view text);

// The lower-case extension of the path's file name (after its last "."; a name whose only "." is
// its first character has none); "jpg" when there is none or it is not valid UTF-8. A name ending
// in "." gives the empty text.
std::string image_extension(std::string_view path);

// The title without white space at both ends, or "未命名收藏" when nothing is left.
std::string display_title(std::string_view title);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds (a fraction is cut off, never rounded).
std::string format_rfc3339(Timestamp t);

// The text in lower case (Unicode full case mapping; ill-formed bytes become U+FFFD).
std::string lower_case_text(std::string_view text);

}  // namespace tessary
