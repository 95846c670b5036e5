/*
 * Looks up a page's command by name in an index built once from every subsystem's spec list. It
 * then runs the body either directly on the calling thread or as a task on the runtime, and sends
 * the body's result as the invocation's one reply. Exceptions thrown by a body become a failed
 * result, so each found command's reply carries either the result or the exception text.
 */
#include "shell/dispatcher.h"

#include <exception>
#include <string>
#include <unordered_map>

#include "app/runtime.h"
#include "appearance/pet_commands.h"
#include "appearance/skin_commands.h"
#include "archiving/archiving_commands.h"
#include "export/export_commands.h"
#include "export/import_commands.h"
#include "library/library_command_lists.h"
#include "shell/pet_commands.h"
#include "shell/shell_commands.h"
#include "sync/backup_commands.h"
#include "sync/sync_commands.h"

namespace tessary {
namespace {

const std::unordered_map<std::string_view, const CommandSpec*>& command_index() {
  // Built on the first call and kept for the process; the keys are string_views of the specs'
  // names. When two lists share a name, emplace keeps the first one seen in list order.
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    for (auto list :
         {shell_commands(), library_commands(), capture_commands(), archiving_commands(),
          export_commands(), import_commands(), sync_commands(), backup_commands(),
          appearance_commands(), pet_commands(), pet_window_commands()}) {
      for (const CommandSpec& spec : list) map.emplace(spec.name, &spec);
    }
    return map;
  }();
  return index;
}

Result<Json> run_body(const CommandSpec& spec, const CommandContext& ctx, const Json& args) {
  try {
    return spec.body(ctx, Args(args, spec.name));
  } catch (const std::exception& e) {
    // A throwing body yields fail(what()), so the caller still gets exactly one answer.
    return fail(e.what());
  }
}

}  // namespace

bool handle_invoke(const CommandContext& ctx, Invocation invocation) {
  const auto& index = command_index();
  auto it = index.find(invocation.command);
  if (it == index.end()) return false;
  const CommandSpec& spec = *it->second;
  if (spec.runs == Runs::Main) {
    // The calling window as the invocation names it: a caller's context may view the label of the
    // invocation it has moved in here.
    const CommandContext main_ctx{ctx.app, ctx.state, ctx.runtime, invocation.window_label};
    invocation.reply.send(run_body(spec, main_ctx, invocation.args));
    return true;
  }
  // The task takes ownership of the invocation and holds its own copy of the state pointer, so
  // both stay valid after handle_invoke returns.
  auto task = [&spec, app = &ctx.app, state = ctx.state, runtime = &ctx.runtime,
               inv = std::move(invocation)]() mutable {
    const CommandContext task_ctx{*app, state, *runtime, inv.window_label};
    inv.reply.send(run_body(spec, task_ctx, inv.args));
  };
  // InOrder specs go to spawn_in_order; every other non-Main spec goes to spawn.
  if (spec.runs == Runs::InOrder) {
    ctx.runtime.spawn_in_order(std::move(task));
  } else {
    ctx.runtime.spawn(std::move(task));
  }
  return true;
}

}  // namespace tessary
