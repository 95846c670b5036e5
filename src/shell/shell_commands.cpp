/*
 * Serves the page commands for settings, sync status, tray language, the main window and quitting;
 * the table that shell_commands returns maps each command name to its handler, and every entry is
 * marked to run on the main thread. The two readers copy their record under its lock and answer it
 * as JSON. The other handlers return any argument or step failure and otherwise answer null Json.
 */
#include "shell/shell_commands.h"
#include "app/app_state.h"
#include "library/capture.h"
#include "library/library_store.h"
#include "platform/app_handle.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"
#include "shell/main_window.h"
#include "shell/save_settings.h"
#include "shell/tray.h"
#include "sync/sync_status.h"

namespace tessary {
namespace {

Result<Json> get_settings(const CommandContext& ctx, const Args&) {
  const Settings copy = ctx.state->library_store->lock()->settings;
  return settings_json(copy);
}

Result<Json> get_sync_status(const CommandContext& ctx, const Args&) {
  SyncStatus copy = *ctx.state->sync_status->lock();
  return sync_status_reply(copy);
}

Result<Json> save_settings_command(const CommandContext& ctx, const Args& args) {
  auto value = args.value("settings");
  if (!value) return fail(value.error());
  // A value that does not parse into a Settings record fails as invalid "settings" arguments for
  // this command, before anything is stored or applied.
  auto settings = settings_from_value(**value);
  if (!settings) return fail(invalid_args("settings", args.command(), settings.error()));
  auto saved = save_settings(ctx, std::move(*settings));
  if (!saved) return fail(saved.error());
  return Json();
}

Result<Json> localize_tray_command(const CommandContext& ctx, const Args& args) {
  auto english = args.boolean("english");
  if (!english) return fail(english.error());
  localize_tray(ctx.app, *english);
  return Json();
}

Result<Json> show_main_window_command(const CommandContext& ctx, const Args&) {
  show_main_window(ctx.app);
  return Json();
}

Result<Json> quit_app_command(const CommandContext& ctx, const Args&) {
  quit_application(ctx.app);
  return Json();
}

constexpr CommandSpec kShellCommands[] = {
    {"get_settings", Runs::Main, get_settings},
    {"save_settings", Runs::Main, save_settings_command},
    {"localize_tray", Runs::Main, localize_tray_command},
    {"show_main_window", Runs::Main, show_main_window_command},
    {"quit_app", Runs::Main, quit_app_command},
    {"get_sync_status", Runs::Main, get_sync_status},
};

}  // namespace

std::span<const CommandSpec> shell_commands() {
  return kShellCommands;
}

}  // namespace tessary
