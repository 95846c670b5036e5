#pragma once
// Finding the elements of one large JSON array with several threads at once, so that they can
// then be read at the same time.
#include <simdjson.h>
#include <cstddef>
#include <optional>
#include <vector>

namespace tessary {

// Where one element's text lies: [begin, end), white space around it left out.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The elements of the array that `text` holds (white space, '[', elements separated by commas,
// ']', white space), scanned in up to `parts` pieces at once. The pieces start after line breaks,
// which JSON never has inside a string. Checks only what separates the elements: everything
// outside the spans is white space, one '[' before them, one comma between two of them and one
// ']' after them. The caller must still read every span as exactly one JSON value; a text whose
// spans all read so is the array of those values. None when the text does not split so (it may
// still be valid JSON: a reader that does not split decides).
std::optional<std::vector<TextSpan>> split_json_array(simdjson::padded_string_view text,
                                                      unsigned parts);

}  // namespace tessary
