#pragma once
// Shell-style wildcard patterns, matched case-sensitively against the whole text: "*" stands for
// any run of characters ("/" included), "?" for one byte; every other character stands for itself.
#include <string_view>

namespace tessary {

bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace tessary
