/*
 * Reports a change by waking the sync scheduler first, then emitting "library-changed" with a
 * payload built from the change.
 */
#include "library/library_events.h"

#include "common/notify.h"
#include "library/changed_items.h"
#include "platform/app_handle.h"

namespace tessary {

void emit_library_changed(platform::AppHandle& app, Notify& sync_wakeup,
                          const ChangedItems& changed) {
  sync_wakeup.notify_one();
  app.events().emit("library-changed", library_changed_payload(changed));
}

}  // namespace tessary
