#include "sync/sync_commands.h"

#include "platform/app_handle.h"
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

constexpr CommandSpec kSyncCommands[] = {
    {"test_webdav", Runs::Async, test_webdav_command},
};

}  // namespace

std::span<const CommandSpec> sync_commands() {
  return kSyncCommands;
}

}  // namespace tessary
