#pragma once
// The one way a capture or a retry starts archiving an item.
#include <string>

#include "app/context.h"

namespace tessary {

// Starts the archive task for the item on the async runtime, detached; returns at once. Call after
// `library_store` is released.
void start_archive(const CommandContext& ctx, std::string item_id, std::string url);

}  // namespace tessary
