#pragma once
// The link in a text: the first "http://" (else the first "https://") up to the first character
// that ends a link, without trailing closing punctuation, normalised as a URL.
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

std::optional<std::string> extract_link(std::string_view text);

}  // namespace tessary
