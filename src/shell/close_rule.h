#pragma once
// What a close request of a window does: while the pet is enabled the main window hides instead of
// closing; every other window and every other case closes.
#include <string>

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;

// True when the close may proceed. `state` may be null before start-up finished.
bool on_main_window_event(platform::AppHandle& app, AppState* state, const std::string& label);

}  // namespace tessary
