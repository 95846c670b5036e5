#pragma once
// The one library store: `library_store`, the lock around the whole `LibraryData`.
#include "common/guarded.h"
#include "library/library_data.h"

namespace tessary {

class LibraryStore : public Guarded<LibraryData> {
 public:
  explicit LibraryStore(LibraryData data) : Guarded("library_store", std::move(data)) {}
};

}  // namespace tessary
