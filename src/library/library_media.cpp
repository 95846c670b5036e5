/*
 * Copies each item's id, status and assets in item order, together with the library folder.
 */
#include "library/library_media.h"

namespace tessary {

LibraryMedia library_media(const LibraryData& library) {
  LibraryMedia media{.library_dir = library.library_dir, .items = {}};
  media.items.reserve(library.items.size());
  for (const Item& item : library.items) media.items.push_back({item.id, item.status, item.assets});
  return media;
}

}  // namespace tessary
