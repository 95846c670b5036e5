#pragma once
namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;

// After every change of items or collections, once `library_store` is released: wakes the sync
// scheduler, then sends "library-changed" (null payload) to every page. Never fails.
void emit_library_changed(platform::AppHandle& app, AppState& state);

}  // namespace tessary
