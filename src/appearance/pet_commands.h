#pragma once
// The pet commands the pages call: the list of pets, the pets folder, the selected pet's
// configuration, and the import and removal of installed pets. They run on the main thread and
// keep nothing in memory between calls.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_spec.h"
#include "appearance/pet_info.h"
#include "common/result.h"

namespace tessary {

// The JSON array of the pets, in list order.
std::string pet_list_json(const std::vector<PetInfo>& pets);

// The pets folder's path as text (not created).
Result<std::string> pets_directory();

// Removes an installed pet's folder and everything in it, links removed and not followed.
Result<void> delete_pet(std::string_view reference);

std::span<const CommandSpec> pet_commands();

}  // namespace tessary
