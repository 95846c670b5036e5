#pragma once
// Turning one imported note, or one folder of images no note used, into a library item with its
// pictures copied into the item's media folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/archive_files.h"
#include "export/note_file.h"
#include "library/item.h"

namespace tessary {

// The reply of an import and its running counts.
struct ImportSummary {
  std::uint64_t imported = 0;           // items built
  std::uint64_t skippedDuplicates = 0;  // notes the library already holds
  std::uint64_t images = 0;             // image files copied into the media folder
  bool operator==(const ImportSummary&) const = default;
};

// What makes a note a duplicate, and the ids already given out by this import.
struct ImportedKeys {
  std::set<std::string, std::less<>> library_ids;  // every library item's id in lower case
  std::set<std::string, std::less<>>
      urls;  // every non-empty library url, then each imported source
  std::set<std::string, std::less<>> taken_ids;  // ids kept from earlier notes of this archive
};

// The new item, or none for a duplicate (its id, lower-cased, is in the library; or else its
// source is in the library or came with an earlier note of this archive). The note's id, in lower
// case, is kept only when it is a valid sync id that no earlier note took; otherwise the item gets
// a new UUID, so that an id never names anything but one folder under media/. Images are written
// as media/<id>/{i:02}.{ext}; one that cannot be written is left out and keeps its number.
std::optional<Item> build_imported_item(const ImportedNote& note, std::string title,
                                        std::string text, const std::vector<std::string>& images,
                                        ImportedKeys& keys,
                                        const std::filesystem::path& library_dir,
                                        const ArchiveFiles& files, ImportSummary& summary);

}  // namespace tessary
