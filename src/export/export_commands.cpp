/*
 * Binds the export commands to handlers that pull their arguments by name, return the first
 * argument error unchanged, and call into the library store held by the app state. kExportCommands
 * pairs each command name with the thread it runs on and its handler, and export_commands exposes
 * that static table as a span.
 */
#include "export/export_commands.h"

#include "app/app_state.h"
#include "common/version.h"
#include "export/markdown_archive.h"
#include "export/note_document.h"
#include "export/obsidian_export.h"
#include "platform/app_handle.h"

namespace tessary {
namespace {

Result<Json> export_markdown(const CommandContext& ctx, const Args& args) {
  auto dest = args.text("dest");
  if (!dest) return fail(dest.error());
  auto favorites_only = args.boolean("favoritesOnly");
  if (!favorites_only) return fail(favorites_only.error());
  auto summary =
      write_markdown_archive(*dest, *favorites_only, kVersionText, *ctx.state->library_store);
  if (!summary) return fail(std::move(summary.error()));
  // The summary's own JSON form is the whole reply.
  return summary->to_json();
}

Result<Json> export_to_obsidian_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  // The app's opener is passed along with the item id.
  auto reply = export_to_obsidian(*ctx.state->library_store, ctx.app.opener(), *id);
  if (!reply) return fail(std::move(reply.error()));
  return Json(std::move(*reply));
}

Result<Json> notes_export_document_command(const CommandContext& ctx, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  return notes_export_document(*ctx.state->library_store, *id);
}

constexpr CommandSpec kExportCommands[] = {
    // Off the window's thread: the pictures are read and the archive written for seconds.
    {"export_markdown", Runs::Async, export_markdown},
    {"export_to_obsidian", Runs::Main, export_to_obsidian_command},
    {"notes_export_document", Runs::Main, notes_export_document_command},
};

}  // namespace

std::span<const CommandSpec> export_commands() {
  return kExportCommands;
}

}  // namespace tessary
