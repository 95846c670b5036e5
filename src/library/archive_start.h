#pragma once
// The one way a capture or a retry starts archiving an item. The archive task itself lives in a
// higher layer and is handed in at start-up.
#include <memory>
#include <string>

#include "app/context.h"

namespace tessary {

using ArchiveTask = void (*)(platform::AppHandle& app, const std::shared_ptr<AppState>& state,
                             const std::string& item_id, const std::string& url);

// Set once at start-up, before any capture.
void set_archive_task(ArchiveTask task);

// Queues the archive task for the item on the state's archive lane and returns at once. A start
// for an item whose task runs waits for it, then runs; one for an item already waiting adds
// nothing. Call after `library_store` is released.
void start_archive(const CommandContext& ctx, std::string item_id, std::string url);

}  // namespace tessary
