#include "shell/command_table.h"

namespace tessary {

std::span<const CommandSpec> library_commands() { return {}; }

}  // namespace tessary
