/*
 * Sets items back to pending inside one library change, then starts archiving them again. Each
 * change carries an undo that restores the earlier status and error. Archiving starts only after
 * the change has been saved; when the save fails, the command returns the error and starts
 * nothing.
 */
#include "library/retry_commands.h"

#include <unordered_set>

#include "app/app_state.h"
#include "library/archive_start.h"
#include "library/item_commands.h"
#include "library/library_files.h"
#include "library/library_overview.h"
#include "library/library_store.h"

namespace tessary {

Result<Json> retry_item_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  // Filled inside the change callback so that the archive can start after change returns.
  std::string url;
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    Item* it = find_item(library, *id);
    if (!it) return fail(std::string(kNoSuchItem));
    if (it->url.empty()) return fail("这条收藏没有原始链接，无法重新采集");
    url = it->url;
    // A ready item stays as it is while its link is archived again, and when that fails.
    if (it->status == ItemStatus::Ready) return LibraryChange::none();
    // The undo finds the item again by its index in items, not by a pointer.
    const std::size_t index = static_cast<std::size_t>(it - library.items.data());
    auto undo = [index, status = it->status, error = it->error](LibraryData& l) {
      l.items[index].status = status;
      l.items[index].error = error;
    };
    it->status = ItemStatus::Pending;
    it->error.reset();
    return items_change(ChangedItems::item(it->id), std::move(undo));
  });
  if (!saved) return fail(std::move(saved.error()));
  start_archive(ctx, *id, std::move(url));
  return Json(nullptr);
}

Result<Json> retry_failures_command(const CommandContext& ctx, const Args&) {
  std::vector<RecentFailure> failures;
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    // Collected inside the change, so the failure list and the status edits see the same library
    // state.
    failures = recent_failures(library.items);
    std::unordered_set<std::string_view> ids;
    for (const RecentFailure& f : failures) ids.insert(f.id);
    // The places and errors of the items set pending, to be put back when the save fails.
    struct Before {
      std::size_t index;
      ItemStatus status;
      std::optional<std::string> error;
    };
    std::vector<Before> before;
    ChangedItems what;
    for (std::size_t i = 0; i < library.items.size(); ++i) {
      Item& item = library.items[i];
      // ids is a set, so an id listed twice among the failures still marks each matching item only
      // once.
      if (!ids.contains(item.id)) continue;
      // The error can be moved out because the next lines reset it anyway.
      before.push_back({i, item.status, std::move(item.error)});
      item.status = ItemStatus::Pending;
      item.error.reset();
      what.ids.push_back(item.id);
    }
    return items_change(std::move(what), [before = std::move(before)](LibraryData& l) mutable {
      for (Before& b : before) {
        l.items[b.index].status = b.status;
        l.items[b.index].error = std::move(b.error);
      }
    });
  });
  if (!saved) return fail(std::move(saved.error()));
  for (RecentFailure& f : failures) {
    start_archive(ctx, std::move(f.id), std::move(f.url));
  }
  // The count of archives that were started.
  return Json(static_cast<std::uint64_t>(failures.size()));
}

}  // namespace tessary
