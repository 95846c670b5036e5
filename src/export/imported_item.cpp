/*
 * Builds one library item per call: the duplicate check comes first, then the choice of id and the
 * copied fields, then copy_images adds the pictures as assets. The keys and summary are changed in
 * place, so reusing them across a whole archive catches duplicates between its notes and totals
 * the import.
 */
#include "export/imported_item.h"

#include <fmt/format.h>

#include <system_error>

#include "export/note_text.h"
#include "library/media_dir.h"
#include "library/new_item.h"
#include "sync/sync_id.h"

namespace tessary {
namespace {

void copy_images(Item& item, const std::vector<std::string>& images,
                 const std::filesystem::path& library_dir, const ArchiveFiles& files,
                 ImportSummary& summary) {
  // Without a media folder for the id, nothing is copied or counted.
  const std::optional<std::filesystem::path> folder = item_media_dir(library_dir, item.id);
  if (!folder) return;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::error_code error;
    // The folder is created only once there is an image, so an item without images leaves no
    // folder; a creation failure skips just that image.
    std::filesystem::create_directories(*folder, error);
    if (error) continue;
    // The third image is named "03." plus its extension, whether or not the earlier ones were
    // copied.
    const std::string name = fmt::format("{:02}.{}", i + 1, image_extension(images[i]));
    const std::filesystem::path target = *folder / name;
    if (!files.copy_to(images[i], target)) {
      std::filesystem::remove(target, error);
      continue;
    }
    item.assets.push_back(Asset{.kind = AssetKind::Image,
                                .file = fmt::format("media/{}/{}", item.id, name),
                                .videoFile = std::nullopt});
    ++summary.images;
  }
}

}  // namespace

std::optional<Item> build_imported_item(const ImportedNote& note, std::string title,
                                        std::string text, const std::vector<std::string>& images,
                                        ImportedKeys& keys,
                                        const std::filesystem::path& library_dir,
                                        const ArchiveFiles& files, ImportSummary& summary) {
  const std::optional<std::string> id =
      note.id ? std::optional(lower_case_text(*note.id)) : std::nullopt;
  // Both key sets also hold earlier notes, so of two notes sharing a source only the first is
  // built.
  const bool known =
      (id && keys.library_ids.contains(*id)) || (note.source && keys.urls.contains(*note.source));
  if (known) {
    ++summary.skippedDuplicates;
    return std::nullopt;
  }
  Item item = new_item(note.source.value_or(""), note.platform.value_or("导入"));
  // An id that fails these checks leaves the item with the id new_item gave it.
  if (id && check_sync_id(*id) && !keys.taken_ids.contains(*id)) {
    item.id = *id;
    keys.taken_ids.insert(*id);
  }
  if (note.source) keys.urls.insert(*note.source);
  item.title = std::move(title);
  item.text = std::move(text);
  item.author = note.author;
  item.likeCount = note.like_count;
  item.commentCount = note.comment_count;
  item.collection = note.collection.value_or(default_collection());
  item.tags = note.tags;
  if (note.created_at) item.createdAt = *note.created_at;
  item.favorite = note.favorite;
  item.status = ItemStatus::Ready;
  item.error.reset();
  item.url = note.source.value_or("");
  copy_images(item, images, library_dir, files, summary);
  ++summary.imported;
  return item;
}

}  // namespace tessary
