#pragma once
// The last steps of a pet import: the two files written into the work folder, checked, and the
// folder moved into place under the pet's id.
#include <filesystem>
#include <string_view>

#include "appearance/pet_info.h"
#include "common/result.h"

namespace tessary {

// Writes pet.json and spritesheet.webp as new files in `work`, checks the folder, refuses an id
// already installed (a link of that name included), renames `work` to <pets>/<id> without ever
// replacing what stands there, and reads the pet there again. The caller removes `work` on
// failure.
Result<PetInfo> install_pet_files(std::string_view pet_json, std::string_view sprite_sheet,
                                  const std::filesystem::path& work,
                                  const std::filesystem::path& pets);

}  // namespace tessary
