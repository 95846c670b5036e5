#include "library/library_events.h"

#include "common/notify.h"
#include "platform/app_handle.h"

namespace tessary {

void emit_library_changed(platform::AppHandle& app, Notify& sync_wakeup) {
  sync_wakeup.notify_one();
  app.events().emit("library-changed", Json(nullptr));
}

}  // namespace tessary
