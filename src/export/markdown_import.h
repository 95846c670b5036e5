#pragma once
// Importing a ZIP of notes and pictures (this program's Markdown export, or any archive of
// Markdown, HTML, text and image files) into the library as ready items.
#include <filesystem>
#include <vector>

#include "common/result.h"
#include "export/imported_item.h"
#include "library/item.h"

namespace tessary {

class LibraryStore;

struct MarkdownImport {
  std::vector<Item> items;  // notes first, in path order, then one item per image folder
  ImportSummary summary;
};

// Reads the archive, builds the new items and writes their images into the library's media
// folder; the library itself is not touched. Fails with the archive's reading failure (nothing
// written) or "压缩包里没有可导入的 Markdown、文本或图片" when nothing became an item and no note
// was a duplicate.
Result<MarkdownImport> read_markdown_archive(const std::filesystem::path& zip_path,
                                             const std::filesystem::path& library_dir,
                                             ImportedKeys keys);

// The whole import: the duplicate keys taken from the library, the archive read, then the new
// items appended and their folders added to the folder list, both files saved and the library's
// change sent, also when every note was a duplicate. Imports run one at a time; the library store
// is held only to take the keys and to merge.
Result<ImportSummary> import_markdown(LibraryStore& store, const std::filesystem::path& zip_path);

}  // namespace tessary
