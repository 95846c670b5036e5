#pragma once
// What every command, capture and background task works with: the application handle, the shared
// state, the runtime on which async work runs, and the window a page call came from (empty for
// work that no page started).
#include <memory>
#include <string_view>

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class Runtime;

struct CommandContext {
  platform::AppHandle& app;
  std::shared_ptr<AppState> state;
  Runtime& runtime;
  std::string_view window_label = {};
};

}  // namespace tessary
