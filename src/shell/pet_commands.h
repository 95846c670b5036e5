#pragma once
// The pet window's own commands: `hide_pet` (turns the pet off), `set_pet_position` (remembers
// where the page moved the window) and `choose_from_pet_menu` (the pet's menu, drawn by the
// desktop), for the command table.
#include <span>

#include "app/command_spec.h"

namespace tessary {

std::span<const CommandSpec> pet_window_commands();

}  // namespace tessary
