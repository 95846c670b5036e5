#pragma once
// Everything behind `library_store`: the library folder, the items, the settings, the collections.
#include <filesystem>
#include <vector>

#include "library/collections.h"
#include "library/item.h"
#include "shell/settings.h"

namespace tessary {

struct LibraryData {
  std::filesystem::path library_dir;
  std::vector<Item> items;
  Settings settings;
  Collections collections;
};

}  // namespace tessary
