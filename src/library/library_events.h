#pragma once
namespace tessary {

namespace platform {
class AppHandle;
}
class Notify;
struct ChangedItems;

// After every change of items or collections, once `library_store` is released: wakes the sync
// scheduler, then sends "library-changed" to every page with what the change did as its payload
// (`library_changed_payload`). Never fails. The library store calls it after each change (set up
// by `make_app_state`).
void emit_library_changed(platform::AppHandle& app, Notify& sync_wakeup,
                          const ChangedItems& changed);

}  // namespace tessary
