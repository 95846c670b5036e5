#pragma once
// Importing a pet pack (a ZIP archive holding pet.json and spritesheet.webp) into the pets folder.
#include <filesystem>

#include "appearance/pet_info.h"
#include "common/result.h"

namespace tessary {

// Screens the pack at `path`, reads its two files, installs them under the id pet.json declares and
// gives the installed pet; the first refusal's message. A refused pack leaves no trace but, at
// most, the created pets folder.
Result<PetInfo> import_pet(const std::filesystem::path& path);

}  // namespace tessary
