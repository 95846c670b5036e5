#include "library/collection_commands.h"

#include <algorithm>
#include <system_error>

#include "app/app_state.h"
#include "common/unicode_text.h"
#include "common/version.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_info_copy.h"
#include "library/library_overview.h"
#include "library/library_store.h"
#include "library/media_dir.h"
#include "library/path_text.h"
#include "library/picture_dir.h"
#include "library/tags.h"
#include "platform/app_handle.h"

namespace tessary {
namespace {

constexpr std::string_view kEmptyName = "名称不能为空";

// Appends the name to the list chosen by `list` unless `known` already has it; saves only then.
template <class List, class Known>
Result<Json> add_collection_name(const CommandContext& ctx, std::string name, List list,
                                 Known known) {
  if (name.empty()) return fail(std::string(kEmptyName));
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    const std::vector<std::string> names = known(library);
    if (std::find(names.begin(), names.end(), name) != names.end()) return LibraryChange{};
    list(library).push_back(std::move(name));
    // A new name alone: no item changed.
    return LibraryChange{.items = false,
                         .collections = true,
                         .undo = [list](LibraryData& l) { list(l).pop_back(); },
                         .after_save = {},
                         .changed = true,
                         .what = {}};
  });
  if (!saved) return fail(std::move(saved.error()));
  return Json(nullptr);
}

}  // namespace

Result<Json> library_info_command(const CommandContext& ctx, const Args&) {
  LibraryStore& store = *ctx.state->library_store;
  // The walk of media/ (the whole of it at the first call) holds nobody up: the library is held
  // only for slices of the copy of what the items say of their media and of their counts.
  const LibraryInfoCopy copy = copy_library_info(store);
  const MediaFigures media = store.media_sizes().figures(copy.media);
  const auto pictures = default_image_dir(ctx.app, copy.save_images_dir);
  return library_info_json(copy.counts, media, kVersionText,
                           pictures ? path_text(*pictures) : std::string());
}

Result<Json> create_tag_command(const CommandContext& ctx, const Args& args) {
  auto name = args.text("name");
  if (!name) return fail(name.error());
  return add_collection_name(
      ctx, tag_name(*name), [](LibraryData & l) -> auto& { return l.collections.tags; },
      [](const LibraryData& l) { return all_tag_names(l); });
}

Result<Json> create_folder_command(const CommandContext& ctx, const Args& args) {
  auto name = args.text("name");
  if (!name) return fail(name.error());
  return add_collection_name(
      ctx, std::string(trim_unicode(*name)),
      [](LibraryData & l) -> auto& { return l.collections.folders; },
      [](const LibraryData& l) { return all_folder_names(l); });
}

Result<Json> clear_library_command(const CommandContext& ctx, const Args&) {
  auto saved = ctx.state->library_store->change([](LibraryData& library) -> Result<LibraryChange> {
    LibraryChange change = items_change(
        ChangedItems::everything(), [before = std::move(library.items)](LibraryData& l) mutable {
          l.items = std::move(before);
        });
    library.items.clear();
    // The media go only once items.json no longer names them.
    change.after_save = [](LibraryData& l) {
      const std::filesystem::path media = media_root(l.library_dir);
      std::error_code ignored;
      std::filesystem::remove_all(media, ignored);
      std::filesystem::create_directories(media, ignored);
    };
    return change;
  });
  if (!saved) return fail(std::move(saved.error()));
  return Json(nullptr);
}

}  // namespace tessary
