#pragma once
// Everything behind `library_store`: the library folder, the items, the settings, the collections.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/collections.h"
#include "library/item.h"
#include "library/item_list_reply.h"
#include "library/item_text_cache.h"
#include "library/item_texts.h"
#include "settings/settings.h"

namespace tessary {

// How a library file fared at load. An unreadable file (present but not readable as its record)
// is never replaced unseen: it is moved aside under a time-stamped name at load, or, when that
// fails, before the first save.
struct FileLoad {
  bool unreadable = false;  // present at load but could not be read; the defaults stand in for it
  bool set_aside = false;   // the unreadable file has been moved aside
  std::optional<std::filesystem::path> kept_as;  // where it was moved
  std::string set_aside_error;                   // why it could not be moved at load
};

struct LibraryData {
  std::filesystem::path library_dir;
  std::vector<Item> items;  // file order; captures append at the end
  Settings settings;
  Collections collections;
  FileLoad items_file;
  FileLoad collections_file;
  FileLoad settings_file;
  ItemTextCache item_texts;                 // the items' texts as last saved
  // The items' texts as last listed; touched only by `item_list_parts` holding the writers' lock
  // (`LibraryStore::read_saved`), never under the lock alone.
  ItemTexts list_texts{write_listed_item};
};

}  // namespace tessary
