// The list of pets declared in pet_info.h: the built-in pet and the installed ones, read afresh.
#include <algorithm>
#include <filesystem>

#include "appearance/pet_folder.h"
#include "appearance/pet_id.h"
#include "appearance/pet_info.h"
#include "appearance/pets_dir.h"
#include "common/unicode_text.h"

namespace tessary {

namespace fs = std::filesystem;

std::vector<PetInfo> all_pet_infos() {
  std::vector<PetInfo> pets{builtin_pet_info()};
  auto folder = pets_dir();
  if (!folder) return pets;
  std::error_code ec;
  fs::directory_iterator listing(*folder, ec);
  if (ec) return pets;
  std::vector<PetInfo> installed;
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec) break;
    const std::string name = listing->path().filename().string();
    if (!is_valid_utf8(name) || !is_valid_pet_id(name)) continue;
    if (auto pet = read_pet_folder(*folder, "local", "Tessary", name)) {
      installed.push_back(std::move(*pet));
    }
  }
  std::ranges::stable_sort(installed, {}, &PetInfo::displayName);
  std::ranges::move(installed, std::back_inserter(pets));
  return pets;
}

std::optional<PetInfo> find_pet_info(std::string_view reference) {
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
