#pragma once
// Walking JSON text already known to be valid by byte offsets, reading none of its values: where a
// value ends, and the spans of an object's members and an array's elements.
#include <cstddef>
#include <functional>
#include <string_view>

#include "common/text_span.h"

namespace tessary {

// One past the last byte of the value that starts at `at`.
std::size_t json_value_end(std::string_view text, std::size_t at);

// Each member of the object whose "{" stands at `open`, in order: its name (quotes included) and
// its value.
void for_each_json_member(std::string_view text, std::size_t open,
                          const std::function<void(TextSpan name, TextSpan value)>& each);

// Each element of the array whose "[" stands at `open`, in order.
void for_each_json_element(std::string_view text, std::size_t open,
                           const std::function<void(TextSpan element)>& each);

}  // namespace tessary
