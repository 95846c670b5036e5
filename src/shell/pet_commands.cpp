#include "shell/pet_commands.h"

#include <cmath>

#include "app/app_state.h"
#include "app/page_events.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "platform/app_handle.h"
#include "shell/pet_position.h"
#include "shell/pet_window.h"

namespace tessary {
namespace {

// Clears `petEnabled` and saves it (a failed write is dropped), hides the window, then tells the
// pages the settings changed.
Result<Json> hide_pet(const CommandContext& ctx, const Args&) {
  Settings copy;
  {
    auto library = ctx.state->library_store->lock();
    library->settings.petEnabled = false;
    (void)save_library_settings(*library);
    copy = library->settings;
  }
  sync_pet_window(ctx.app, copy);
  emit_settings_changed(ctx.app);
  return Json();
}

// Saves the window's place in logical pixels; places that are not finite, and every failure to
// save, are passed over.
Result<Json> set_pet_position(const CommandContext& ctx, const Args& args) {
  auto x = args.number("x");
  if (!x) return fail(x.error());
  auto y = args.number("y");
  if (!y) return fail(y.error());
  if (!std::isfinite(*x) || !std::isfinite(*y)) return Json();
  auto dir = ctx.app.paths().app_data_dir();
  if (!dir) return Json();
  (void)write_saved_position(*dir, Saved{*x, *y});
  return Json();
}

constexpr CommandSpec kPetWindowCommands[] = {
    {"hide_pet", Runs::Main, hide_pet},
    {"set_pet_position", Runs::Main, set_pet_position},
};

}  // namespace

std::span<const CommandSpec> pet_window_commands() {
  return kPetWindowCommands;
}

}  // namespace tessary
