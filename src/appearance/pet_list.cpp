// The list of pets declared in pet_info.h: the built-in pet and the installed ones, read afresh.
#include <algorithm>
#include <filesystem>

#include "appearance/pet_folder.h"
#include "appearance/pet_info.h"
#include "appearance/pets_dir.h"

namespace tessary {

namespace fs = std::filesystem;

std::vector<PetInfo> all_pet_infos() {
  std::vector<PetInfo> pets{builtin_pet_info()};
  // Each installed folder is read with its own name as the id, so a folder whose pet.json names
  // another id fails its read.
  auto read = [](const fs::path& folder, const std::string& id) {
    return read_pet_folder(folder, "local", "Tessary", id);
  };
  std::ranges::move(read_pack_folder<PetInfo>(kPetsFolder, read, &PetInfo::displayName),
                    std::back_inserter(pets));
  return pets;
}

std::optional<PetInfo> find_pet_info(std::string_view reference) {
  // Reads the whole list afresh on each call, so every lookup scans the pets folder again.
  for (PetInfo& pet : all_pet_infos()) {
    if (pet.reference == reference) return std::move(pet);
  }
  return std::nullopt;
}

PetInfo first_pet_info(std::vector<PetInfo> pets) {
  if (pets.empty()) return builtin_pet_info();
  return std::move(pets.front());
}

}  // namespace tessary
