#pragma once
// The sync subsystem's commands, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> sync_commands();

}  // namespace tessary
