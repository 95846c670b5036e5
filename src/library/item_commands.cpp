/*
 * Runs the item commands. Listing and fetching by ids build their replies through item_list_reply.
 * Updating, hashtag stripping and deletion go through LibraryStore::change with a callback that
 * edits LibraryData and returns a LibraryChange whose closure puts the library back as it was when
 * the save fails. Deletion also removes the item's media folder, but only after the save.
 */
#include "library/item_commands.h"

#include <algorithm>
#include <system_error>

#include "app/app_state.h"
#include "common/raw_json.h"
#include "library/hashtags.h"
#include "library/item_list_reply.h"
#include "library/item_patch.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/media_dir.h"
#include "library/random_item.h"

namespace tessary {
namespace {

// Finds the item, changes it, saves; fails with "找不到这条收藏" when no item has the id.
template <class Change>
Result<Json> change_item(const CommandContext& ctx, std::string_view id, Change&& change) {
  // The copy `before` is taken before `change` runs, so the undo closure can restore the item
  // exactly.
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    Item* item = find_item(library, id);
    if (!item) return fail(std::string(kNoSuchItem));
    // Position of the item in the vector, used by the undo to write the old copy back to the same
    // place.
    const std::size_t index = static_cast<std::size_t>(item - library.items.data());
    Item before = *item;
    change(*item);
    return items_change(ChangedItems::item(item->id),
                        [index, before = std::move(before)](LibraryData& l) mutable {
                          l.items[index] = std::move(before);
                        });
  });
  // Success replies JSON null; a failure text from the store is passed on unchanged.
  if (!saved) return fail(std::move(saved.error()));
  return Json(nullptr);
}

}  // namespace

// Linear search in library order, so with duplicate ids the first match wins. The pointer is into
// library.items and is only good until that vector changes.
Item* find_item(LibraryData& library, std::string_view id) {
  auto it = std::find_if(library.items.begin(), library.items.end(),
                         [&](const Item& item) { return item.id == id; });
  return it == library.items.end() ? nullptr : &*it;
}

Result<Json> list_items_command(const CommandContext& ctx, const Args&) {
  return raw_json(item_list_reply_text(*ctx.state->library_store));
}

Result<Json> get_items_command(const CommandContext& ctx, const Args& args) {
  auto ids = args.texts("ids");
  if (!ids) return fail(ids.error());
  return raw_json(item_list_reply_text(*ctx.state->library_store, *ids));
}

Result<Json> update_item_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto value = args.value("patch");
  if (!value) return fail(value.error());
  // A patch that does not read has its reason wrapped by invalid_args, naming the argument and the
  // command.
  auto patch = read_item_patch(**value);
  if (!patch) return fail(invalid_args("patch", args.command(), patch.error()));
  return change_item(ctx, *id, [&](Item& item) { apply_item_patch(item, *patch); });
}

Result<Json> strip_item_hashtags_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  // The cleaned text replaces the old one even when no hashtag was found, and the item is still
  // saved.
  return change_item(ctx, *id, [](Item& item) { item.text = clean_hashtags(item.text); });
}

Result<Json> delete_item_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    // The removed items with their places, to be put back when the save fails.
    std::vector<std::pair<std::size_t, Item>> removed;
    // Every item with the id is recorded in ascending index order, so inserting them back in that
    // order restores each place. Example: removing indexes 2 and 5 from six items leaves four;
    // reinserting at 2 gives five, and then 5 is again the old last place.
    for (std::size_t i = 0; i < library.items.size(); ++i) {
      if (library.items[i].id == *id) removed.emplace_back(i, library.items[i]);
    }
    std::erase_if(library.items, [&](const Item& item) { return item.id == *id; });
    // With no matching id nothing is erased, yet this change is still returned and saved, unlike
    // change_item, which fails.
    LibraryChange change = items_change(
        ChangedItems::removed_item(std::string(*id)),
        [removed = std::move(removed)](LibraryData& l) mutable {
          for (auto& [index, item] : removed) {
            l.items.insert(l.items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
          }
        });
    // The media go only once the item is gone from items.json.
    change.after_save = [&id](LibraryData& l) {
      // When item_media_dir gives no folder for the id, nothing is removed.
      if (auto dir = item_media_dir(l.library_dir, *id)) {
        // Removal errors are ignored, so a leftover media folder cannot fail a delete that is
        // already saved.
        std::error_code ignored;
        std::filesystem::remove_all(*dir, ignored);
      }
    };
    return change;
  });
  if (!saved) return fail(std::move(saved.error()));
  return Json(nullptr);
}

Result<Json> random_item_command(const CommandContext& ctx, const Args&) {
  // Null when no ready item is picked.
  auto id = pick_random_ready_item(*ctx.state);
  return id ? Json(*id) : Json(nullptr);
}

}  // namespace tessary
