#include "archiving/archiving_commands.h"
#include "archiving/secrets.h"
#include "platform/app_handle.h"

namespace tessary {
namespace {

// {"ai-key": bool, ...}: whether each secret holds a value; the values never leave the back end.
Result<Json> secret_status(const CommandContext& ctx, const Args&) {
  Json reply = Json::object();
  for (std::string_view name : kSecretNames) {
    reply[std::string(name)] = read_secret(ctx.app.credentials(), name).has_value();
  }
  return reply;
}

Result<Json> set_secret(const CommandContext& ctx, const Args& args) {
  auto name = args.text("name");
  if (!name) return fail(name.error());
  auto value = args.optional_text("value");
  if (!value) return fail(value.error());
  auto written = write_secret(ctx.app.credentials(), *name, *value);
  if (!written) return fail(written.error());
  return Json(nullptr);
}

constexpr CommandSpec kArchivingCommands[] = {
    {"secret_status", Runs::Async, secret_status},
    {"set_secret", Runs::Async, set_secret},
};

}  // namespace

std::span<const CommandSpec> archiving_commands() {
  return kArchivingCommands;
}

}  // namespace tessary
