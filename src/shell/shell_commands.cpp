#include "platform/app_handle.h"
#include "shell/app_state.h"
#include "shell/command_table.h"

namespace tessary {
namespace {

Result<Json> get_sync_status(const CommandContext& ctx, const Args&) {
  SyncStatus copy = *ctx.state->sync_status.lock();
  return sync_status_reply(copy);
}

constexpr CommandSpec kShellCommands[] = {
    {"get_sync_status", Runs::Main, get_sync_status},
};

}  // namespace

std::span<const CommandSpec> shell_commands() { return kShellCommands; }

}  // namespace tessary
