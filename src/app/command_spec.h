#pragma once
// What a command is: its name, where its body runs, and the body. Each subsystem lists its own
// commands next to their bodies; the shell's command table gathers the lists.
#include <span>
#include <string_view>

#include "app/command_args.h"
#include "app/context.h"
#include "common/json.h"
#include "common/result.h"

namespace tessary {

// Main: on the window thread, inside the dispatcher's call. Async: as a task on the runtime.
// InOrder: as a task on the runtime, one at a time in the order the commands came (the commands
// that change the library, whose saves would hold the window thread).
enum class Runs { Main, Async, InOrder };

using CommandBody = Result<Json> (*)(const CommandContext& ctx, const Args& args);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

}  // namespace tessary
