#pragma once
// A place in a text: bytes [begin, end), found by a scan so that the text can be read there later.
#include <cstddef>

namespace tessary {

struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

}  // namespace tessary
