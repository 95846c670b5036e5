#include "library/retry_commands.h"

#include <unordered_set>

#include "app/app_state.h"
#include "library/archive_start.h"
#include "library/item_commands.h"
#include "library/library_events.h"
#include "library/library_files.h"
#include "library/library_overview.h"
#include "library/library_store.h"

namespace tessary {

Result<Json> retry_item_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  std::string url;
  Result<void> saved;
  {
    auto library = ctx.state->library_store->lock();
    Item* it = find_item(*library, *id);
    if (!it) return fail(std::string(kNoSuchItem));
    if (it->url.empty()) return fail("这条收藏没有原始链接，无法重新采集");
    it->status = ItemStatus::Pending;
    it->error.reset();
    url = it->url;
    saved = save_items(*library);
  }
  emit_library_changed(ctx.app, *ctx.state);
  start_archive(ctx.app, ctx.state, ctx.runtime, *id, std::move(url));
  return reply_after_items_save(saved);
}

Result<Json> retry_failures_command(const CommandContext& ctx, const Args&) {
  std::vector<RecentFailure> failures;
  Result<void> saved;
  {
    auto library = ctx.state->library_store->lock();
    failures = recent_failures(library->items);
    std::unordered_set<std::string_view> ids;
    for (const RecentFailure& f : failures) ids.insert(f.id);
    for (Item& item : library->items) {
      if (!ids.contains(item.id)) continue;
      item.status = ItemStatus::Pending;
      item.error.reset();
    }
    saved = save_items(*library);
  }
  emit_library_changed(ctx.app, *ctx.state);
  for (RecentFailure& f : failures) {
    start_archive(ctx.app, ctx.state, ctx.runtime, std::move(f.id), std::move(f.url));
  }
  if (!saved) return fail(items_save_failed(saved.error()));
  return Json(static_cast<std::uint64_t>(failures.size()));
}

}  // namespace tessary
