#pragma once
// What `library_info` needs of the library, copied out of the store a slice of items at a time, so
// that whoever else needs the library waits for one slice at most, never for the whole copy.
#include <string>

#include "library/library_media.h"
#include "library/library_overview.h"
#include "library/library_store.h"

namespace tessary {

struct LibraryInfoCopy {
  LibraryMedia media;    // what the items say of their media
  LibraryCounts counts;  // the counts of the items
  std::string save_images_dir;
};

// The copy, of one state of the library: holds the lock for about 2 ms at a time and starts again
// when the library changed between two slices (`LibraryStore::generation`). After three such
// starts it copies the rest under one hold.
LibraryInfoCopy copy_library_info(LibraryStore& store);

}  // namespace tessary
