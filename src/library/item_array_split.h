#pragma once
// Finding the elements of one large JSON array with several threads at once, so that they can
// then be read at the same time.
#include <simdjson.h>
#include <optional>
#include <vector>

#include "common/text_span.h"

namespace tessary {

// The elements of the array that `text` holds (white space, '[', elements separated by commas,
// ']', white space), scanned in up to `parts` pieces at once; each span leaves out the white space
// around its element. The pieces start after line breaks, which JSON never has inside a string.
// Checks only what separates the elements: everything outside the spans is white space, one '['
// before them, one comma between two of them and one ']' after them. The caller must still read
// every span as exactly one JSON value; a text whose spans all read so is the array of those
// values. None when the text does not split so (it may still be valid JSON: a reader that does not
// split decides).
std::optional<std::vector<TextSpan>> split_json_array(simdjson::padded_string_view text,
                                                      unsigned parts);

}  // namespace tessary
