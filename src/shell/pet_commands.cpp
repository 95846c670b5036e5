#include "shell/pet_commands.h"

#include <cmath>
#include <string>
#include <vector>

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

// Opens the entries ({action, label} each, in order) as a menu of the desktop's at the pointer over
// the calling window, and answers once it closes: the chosen entry's action, or null when it closed
// without a choice.
Result<Json> choose_from_pet_menu(const CommandContext& ctx, const Args& args) {
  auto entries = args.value("entries");
  if (!entries) return fail(entries.error());
  const auto bad = [&](const Json& found, std::string_view expected) {
    return fail(invalid_args("entries", args.command(), invalid_type(found, expected)));
  };
  if (!(*entries)->is_array()) return bad(**entries, "a sequence");
  std::vector<std::string> actions, labels;
  for (const Json& entry : **entries) {
    if (!entry.is_object()) return bad(entry, "a map");
    for (auto [key, into] : {std::pair{"action", &actions}, std::pair{"label", &labels}}) {
      auto field = entry.find(key);
      if (field == entry.end() || !field->is_string()) {
        return bad(field == entry.end() ? Json() : *field, "a string");
      }
      into->push_back(field->get<std::string>());
    }
  }
  const std::string window(ctx.window_label);
  auto chosen = ctx.app.menus().choose_at_pointer(window, labels);
  if (!chosen) return fail(chosen.error());
  if (!*chosen || **chosen >= actions.size()) return Json(nullptr);
  return Json(actions[**chosen]);
}

constexpr CommandSpec kPetWindowCommands[] = {
    {"hide_pet", Runs::Main, hide_pet},
    {"set_pet_position", Runs::Main, set_pet_position},
    {"choose_from_pet_menu", Runs::Main, choose_from_pet_menu},
};

}  // namespace

std::span<const CommandSpec> pet_window_commands() {
  return kPetWindowCommands;
}

}  // namespace tessary
