#include "library/library_events.h"

#include "app/app_state.h"
#include "platform/app_handle.h"

namespace tessary {

void emit_library_changed(platform::AppHandle& app, AppState& state) {
  state.sync_wakeup.notify_one();
  app.events().emit("library-changed", Json(nullptr));
}

}  // namespace tessary
