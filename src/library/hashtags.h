#pragma once
// Removal of hashtags ("#topic#" and "#word") from a note's text, with the white space they leave.
#include <string>
#include <string_view>

namespace tessary {

std::string clean_hashtags(std::string_view text);

}  // namespace tessary
