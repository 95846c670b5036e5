#include "export/import_commands.h"

#include "app/app_state.h"
#include "export/markdown_import.h"
#include "library/library_store.h"

namespace tessary {
namespace {

// {imported, skippedDuplicates, images}.
Result<Json> import_markdown_command(const CommandContext& ctx, const Args& args) {
  auto path = args.text("path");
  if (!path) return fail(path.error());
  auto summary = import_markdown(*ctx.state->library_store, std::filesystem::path(*path));
  if (!summary) return fail(std::move(summary.error()));
  Json reply = Json::object();
  reply["imported"] = summary->imported;
  reply["skippedDuplicates"] = summary->skippedDuplicates;
  reply["images"] = summary->images;
  return reply;
}

constexpr CommandSpec kImportCommands[] = {
    // Off the window's thread: the archive is checked and its pictures copied for seconds.
    {"import_markdown", Runs::Async, import_markdown_command},
};

}  // namespace

std::span<const CommandSpec> import_commands() {
  return kImportCommands;
}

}  // namespace tessary
