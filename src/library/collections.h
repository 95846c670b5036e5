#pragma once
#include <string>
#include <vector>

namespace tessary {

// collections.json: folder names ("收件箱" first once loaded) and tag names.
struct Collections {
  std::vector<std::string> folders;
  std::vector<std::string> tags;
  bool operator==(const Collections&) const = default;
};

}  // namespace tessary
