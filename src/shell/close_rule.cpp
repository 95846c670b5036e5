#include "shell/close_rule.h"

#include "app/app_state.h"
#include "library/library_store.h"
#include "platform/app_handle.h"

namespace tessary {

bool on_main_window_event(platform::AppHandle& app, AppState* state, const std::string& label) {
  if (label != "main" || !state) return true;
  bool pet_enabled = false;
  // A poisoned library lets the close go ahead, as if the pet were off.
  if (!state->library_store->try_with(
          [&](LibraryData& l) { pet_enabled = l.settings.petEnabled; })) {
    return true;
  }
  if (!pet_enabled) return true;
  (void)app.windows().hide("main");
  return false;
}

}  // namespace tessary
