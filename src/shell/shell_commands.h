#pragma once
// The shell's own commands (settings, tray, windows, quitting), for the command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> shell_commands();

}  // namespace tessary
