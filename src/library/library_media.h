#pragma once
// What the items say of their media, copied out of the library under its lock, so that the media
// folder can be measured against it while others use the library.
#include <filesystem>
#include <string>
#include <vector>

#include "library/item.h"
#include "library/library_data.h"

namespace tessary {

struct ItemMedia {
  std::string id;
  ItemStatus status = ItemStatus::Pending;
  std::vector<Asset> assets;
};

struct LibraryMedia {
  std::filesystem::path library_dir;
  std::vector<ItemMedia> items;  // in library order
};

// The copy; call while holding the library lock.
LibraryMedia library_media(const LibraryData& library);

}  // namespace tessary
