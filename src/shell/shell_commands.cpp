#include "platform/app_handle.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/settings_writer.h"

namespace tessary {
namespace {

Result<Json> get_settings(const CommandContext& ctx, const Args&) {
  const Settings copy = ctx.state->library_store.lock()->settings;
  return settings_json(copy);
}

Result<Json> get_sync_status(const CommandContext& ctx, const Args&) {
  SyncStatus copy = *ctx.state->sync_status.lock();
  return sync_status_reply(copy);
}

constexpr CommandSpec kShellCommands[] = {
    {"get_settings", Runs::Main, get_settings},
    {"get_sync_status", Runs::Main, get_sync_status},
};

}  // namespace

std::span<const CommandSpec> shell_commands() {
  return kShellCommands;
}

}  // namespace tessary
