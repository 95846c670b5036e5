#pragma once
// The archiving subsystem's commands, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> archiving_commands();

}  // namespace tessary
