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

enum class Runs { Main, Async };

using CommandBody = Result<Json> (*)(const CommandContext& ctx, const Args& args);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

}  // namespace tessary
