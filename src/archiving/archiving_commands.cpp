/*
 * Implements the archiving commands. Each handler reads its arguments from Args in order and
 * returns the first argument error unchanged. It then calls the archiving code with the app's
 * credential store or with the shared state's site rules, rules path, library store or web client.
 * Results are wrapped as Json: null when there is nothing to return, counts as unsigned integers,
 * and comment pages passed through raw_json. kArchivingCommands binds each command name to its
 * handler and to whether it runs Async or on Main, and archiving_commands hands that table out as
 * a span.
 */
#include "archiving/archiving_commands.h"

#include <cstdint>

#include "app/app_state.h"
#include "app/secrets.h"
#include "archiving/comment_commands.h"
#include "archiving/cookie_import.h"
#include "archiving/rule_export.h"
#include "archiving/rule_import.h"
#include "archiving/rule_list.h"
#include "archiving/translation.h"
#include "common/raw_json.h"
#include "library/library_store.h"
#include "platform/app_handle.h"

namespace tessary {
namespace {

// {"ai-key": bool, ...}: whether each secret holds a value; the values never leave the back end.
Result<Json> secret_status(const CommandContext& ctx, const Args&) {
  // Only has_value goes into the reply, so a stored secret's text is never copied into it.
  Json reply = Json::object();
  for (std::string_view name : kSecretNames) {
    reply[std::string(name)] = read_secret(ctx.app.credentials(), name).has_value();
  }
  return reply;
}

Result<Json> set_secret(const CommandContext& ctx, const Args& args) {
  auto name = args.text("name");
  if (!name) return fail(name.error());
  // An absent value is passed on to write_secret as it is.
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
  // Both text and path are optional here; import_cookies decides which one it uses.
  auto text = args.optional_text("text");
  if (!text) return fail(text.error());
  auto path = args.optional_text("path");
  if (!path) return fail(path.error());
  auto count = import_cookies(ctx.app.credentials(), *site, *text, *path);
  if (!count) return fail(std::move(count.error()));
  // The count is widened to an unsigned 64-bit integer so that Json stores it as a number.
  return Json(static_cast<std::uint64_t>(*count));
}

Result<Json> list_rules(const CommandContext& ctx, const Args&) {
  // The read guard lives until the function returns, so the rules cannot change while rule_list
  // builds its reply.
  auto rules = ctx.state->site_rules->read();
  return rule_list(*rules);
}

Result<Json> import_rules_command(const CommandContext& ctx, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  // Receives both the rules file path and the shared rules, so the import can write the file and
  // update the in-memory rules.
  auto count = import_rules(*path, ctx.state->rules_path, *ctx.state->site_rules);
  if (!count) return fail(std::move(count.error()));
  return Json(static_cast<std::uint64_t>(*count));
}

Result<Json> remove_rule_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  // Like import_rules, this gets the file path and the shared rules together.
  auto removed = remove_rule(*id, ctx.state->rules_path, *ctx.state->site_rules);
  if (!removed) return fail(std::move(removed.error()));
  return Json(nullptr);
}

Result<Json> export_rule_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto dest = args.text("dest");
  if (!dest) return fail(dest.error());
  // The read guard is held while the rule is written to dest.
  auto rules = ctx.state->site_rules->read();
  auto written = export_rule(*rules, *id, *dest);
  if (!written) return fail(std::move(written.error()));
  return Json(nullptr);
}

Result<Json> export_rule_example_command(const CommandContext&, const Args& args) {
  auto dest = args.text("dest");
  if (!dest) return fail(dest.error());
  auto written = export_rule_example(*dest);
  if (!written) return fail(std::move(written.error()));
  return Json(nullptr);
}

// The arguments of both comment commands, read in the order the page lists them.
Result<CommentsRequest> comments_request(const Args& args, bool replies) {
  // A missing argument fails in this order: url, commentId for replies, cursor, index, and
  // pageArea for note comments. The first one missing is the error the page sees.
  CommentsRequest request;
  auto url = args.text("url");
  if (!url) return fail(url.error());
  request.url = std::move(*url);
  if (replies) {
    auto comment_id = args.text("commentId");
    if (!comment_id) return fail(comment_id.error());
    request.commentId = std::move(*comment_id);
  }
  auto cursor = args.text("cursor");
  if (!cursor) return fail(cursor.error());
  request.cursor = std::move(*cursor);
  auto index = args.integer("index");
  if (!index) return fail(index.error());
  request.index = *index;
  if (!replies) {
    auto page_area = args.text("pageArea");
    if (!page_area) return fail(page_area.error());
    request.pageArea = std::move(*page_area);
  }
  return request;
}

Result<Json> note_comments_command(const CommandContext& ctx, const Args& args) {
  auto request = comments_request(args, false);
  if (!request) return fail(std::move(request.error()));
  // The comment page comes back as ready-made JSON text and is passed through raw_json without
  // being parsed again.
  auto page = note_comments(*ctx.state->library_store, *ctx.state->web_client,
                            ctx.app.credentials(), *request);
  if (!page) return fail(std::move(page.error()));
  return raw_json(std::move(*page));
}

Result<Json> comment_replies_command(const CommandContext& ctx, const Args& args) {
  auto request = comments_request(args, true);
  if (!request) return fail(std::move(request.error()));
  auto page = comment_replies(*ctx.state->library_store, *ctx.state->web_client,
                              ctx.app.credentials(), *request);
  if (!page) return fail(std::move(page.error()));
  return raw_json(std::move(*page));
}

Result<Json> translate_command(const CommandContext& ctx, const Args& args) {
  auto text = args.text("text");
  if (!text) return fail(text.error());
  auto target = args.text("target");
  if (!target) return fail(target.error());
  // The endpoint and model are copied inside a block, so the library lock is released before
  // translate makes its network call.
  TranslationConfig config;
  {
    auto library = ctx.state->library_store->lock();
    config.endpoint = library->settings.aiEndpoint;
    config.model = library->settings.aiModel;
  }
  auto translated =
      translate(*ctx.state->web_client, ctx.app.credentials(), config, *text, *target);
  if (!translated) return fail(std::move(translated.error()));
  return Json(std::move(*translated));
}

// Each Runs value tells the shell whether the handler runs asynchronously or on the main thread.
constexpr CommandSpec kArchivingCommands[] = {
    {"secret_status", Runs::Async, secret_status},
    {"set_secret", Runs::Async, set_secret},
    {"import_cookies", Runs::Main, import_cookies_command},
    {"list_rules", Runs::Main, list_rules},
    {"import_rules", Runs::Async, import_rules_command},
    {"remove_rule", Runs::Async, remove_rule_command},
    {"export_rule", Runs::Main, export_rule_command},
    {"export_rule_example", Runs::Main, export_rule_example_command},
    {"note_comments", Runs::Async, note_comments_command},
    {"comment_replies", Runs::Async, comment_replies_command},
    {"translate", Runs::Async, translate_command},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const CommandSpec> archiving_commands() {
  return kArchivingCommands;
}

}  // namespace tessary
