#include "sync/sync_commands.h"

#include "app/app_state.h"
#include "platform/app_handle.h"
#include "sync/run_sync.h"
#include "sync/test_webdav.h"

namespace tessary {
namespace {

// {address, username, password} → null, or the failure's text.
Result<Json> test_webdav_command(const CommandContext& ctx, const Args& args) {
  auto address = args.text("address");
  if (!address) return fail(address.error());
  auto username = args.text("username");
  if (!username) return fail(username.error());
  auto password = args.text("password");
  if (!password) return fail(password.error());
  if (auto tested = test_webdav(ctx.app.credentials(), *address, *username, *password); !tested) {
    return fail(tested.error());
  }
  return Json(nullptr);
}

// One pass, after any pass that is running: its status, or its failure's text.
Result<Json> sync_now(const CommandContext& ctx, const Args&) {
  auto status = run_sync(ctx.app, *ctx.state);
  if (!status) return fail(std::move(status.error()));
  return sync_status_reply(*status);
}

constexpr CommandSpec kSyncCommands[] = {
    {"test_webdav", Runs::Async, test_webdav_command},
    {"sync_now", Runs::Async, sync_now},
};

}  // namespace

std::span<const CommandSpec> sync_commands() {
  return kSyncCommands;
}

}  // namespace tessary
