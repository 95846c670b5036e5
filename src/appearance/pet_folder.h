#pragma once
// Reading one pet folder: pet.json and spritesheet.webp checked in full, the pet as the pages see
// it.
#include <filesystem>
#include <optional>
#include <string_view>

#include "appearance/pet_info.h"
#include "common/result.h"

namespace tessary {

// The pet in `base`/`folder_id`, whose pet.json id must equal `folder_id`; without a folder id,
// the pet in `base` itself (an install's work folder), its id compared with nothing. The first
// failed check's message.
Result<PetInfo> read_pet_folder(const std::filesystem::path& base, std::string_view source_id,
                                std::string_view source_label,
                                std::optional<std::string_view> folder_id);

}  // namespace tessary
