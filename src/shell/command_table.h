#pragma once
// The command table: every command name, where its body runs, and the body.
#include <memory>
#include <span>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "shell/command_args.h"

namespace tessary {

namespace platform {
class AppHandle;
}
struct AppState;
class Runtime;

struct CommandContext {
  platform::AppHandle& app;
  std::shared_ptr<AppState> state;
  Runtime& runtime;
  std::string_view window_label;
};

enum class Runs { Main, Async };

using CommandBody = Result<Json> (*)(const CommandContext& ctx, const Args& args);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

// Each subsystem lists its own commands next to their bodies.
std::span<const CommandSpec> shell_commands();
std::span<const CommandSpec> library_commands();
std::span<const CommandSpec> capture_commands();
std::span<const CommandSpec> archiving_commands();

}  // namespace tessary
