#pragma once
// A text cut at every separator: "a/b/" gives "a", "b" and "", and an empty text one empty piece.
#include <string_view>
#include <vector>

namespace tessary {

inline std::vector<std::string_view> split_text(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

}  // namespace tessary
