#pragma once
// The last steps of a pet import: the work folder's name, the two files written there, checked,
// and the folder moved into place under the pet's id.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "appearance/pet_info.h"
#include "common/result.h"

namespace tessary {

// The 32 lower-case hexadecimal digits of a UUID, without its hyphens.
std::string install_folder_suffix(std::string_view uuid);

// "无法创建临时目录：{cause}" for a failed creation of the work folder.
Result<void> temp_dir_error(const std::error_code& creation);

// Writes pet.json and spritesheet.webp as new files in `work`, checks the folder, refuses an id
// already installed (a link of that name included), renames `work` to <pets>/<id> without ever
// replacing what stands there, and reads the pet there again. The caller removes `work` on
// failure.
Result<PetInfo> install_pet_files(std::string_view pet_json, std::string_view sprite_sheet,
                                  const std::filesystem::path& work,
                                  const std::filesystem::path& pets);

}  // namespace tessary
