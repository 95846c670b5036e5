#pragma once
// The library's commands and the capture commands, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> library_commands();
std::span<const CommandSpec> capture_commands();

}  // namespace tessary
