#include "shell/command_table.h"

namespace tessary {

std::span<const CommandSpec> capture_commands() { return {}; }

}  // namespace tessary
