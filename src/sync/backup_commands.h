#pragma once
// The commands of backup and restore, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> backup_commands();

}  // namespace tessary
