/*
 * Keeps the archive task handed in at start-up in an atomic function pointer and queues it on the
 * state's archive lane, keyed by item id. With no task set, a start does nothing.
 */
#include "library/archive_start.h"

#include <atomic>

#include "app/app_state.h"

namespace tessary {
namespace {

std::atomic<ArchiveTask> archive_task{nullptr};

}  // namespace

void set_archive_task(ArchiveTask task) {
  archive_task.store(task);
}

void start_archive(const CommandContext& ctx, std::string item_id, std::string url) {
  ArchiveTask task = archive_task.load();
  if (!task) return;
  std::string key = item_id;
  ctx.state->archive_lane.start(std::move(key),
                                [task, app = &ctx.app, state = ctx.state, id = std::move(item_id),
                                 url = std::move(url)] { task(*app, state, id, url); });
}

}  // namespace tessary
