#include "archiving/archiving_commands.h"

#include <cstdint>

#include "archiving/cookie_import.h"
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

// The number of the site's cookies stored, read from the pasted text or the chosen file.
Result<Json> import_cookies_command(const CommandContext& ctx, const Args& args) {
  auto site = args.text("site");
  if (!site) return fail(site.error());
  auto text = args.optional_text("text");
  if (!text) return fail(text.error());
  auto path = args.optional_text("path");
  if (!path) return fail(path.error());
  auto count = import_cookies(ctx.app.credentials(), *site, *text, *path);
  if (!count) return fail(std::move(count.error()));
  return Json(static_cast<std::uint64_t>(*count));
}

constexpr CommandSpec kArchivingCommands[] = {
    {"secret_status", Runs::Async, secret_status},
    {"set_secret", Runs::Async, set_secret},
    {"import_cookies", Runs::Main, import_cookies_command},
};

}  // namespace

std::span<const CommandSpec> archiving_commands() {
  return kArchivingCommands;
}

}  // namespace tessary
