#include "shell/command_table.h"

namespace tessary {

std::span<const CommandSpec> archiving_commands() { return {}; }

}  // namespace tessary
