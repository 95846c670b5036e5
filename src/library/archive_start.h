#pragma once
// The one way a capture or a retry starts archiving an item.
#include <memory>
#include <string>

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class Runtime;

// Starts the archive task for the item on the async runtime, detached; returns at once. Call after
// `library_store` is released.
void start_archive(platform::AppHandle& app, std::shared_ptr<AppState> state, Runtime& runtime,
                   std::string item_id, std::string url);

}  // namespace tessary
