#pragma once
#include <string>
#include <vector>

#include "library/item.h"

namespace tessary {

// collections.json: folder names ("收件箱" first once loaded) and tag names.
struct Collections {
  std::vector<std::string> folders;
  std::vector<std::string> tags;
  bool operator==(const Collections&) const = default;
};

inline Collections default_collections() {
  return Collections{{default_collection()}, {}};
}

}  // namespace tessary
