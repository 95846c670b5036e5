#pragma once
// The export subsystem's commands, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> export_commands();

}  // namespace tessary
