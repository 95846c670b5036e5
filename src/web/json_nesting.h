#pragma once
// How deeply JSON text nests, measured on the text itself, so that a call can be refused before a
// parser recurses into it.
#include <cstddef>
#include <string_view>

namespace tessary {

// The most arrays and objects open at once in `text`, counting brackets outside strings (escapes
// inside strings are skipped). Stops counting once the depth passes `limit`, so the answer is at
// most limit + 1. Text that is not JSON still gets an answer; the parser refuses it afterwards.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit);

}  // namespace tessary
