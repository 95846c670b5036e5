#pragma once
// The Markdown import's command, for the shell's command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> import_commands();

}  // namespace tessary
