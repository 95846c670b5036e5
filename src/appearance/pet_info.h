#pragma once
// A pet as the pages see it, built-in or installed, its JSON form, and the list of pets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

inline constexpr std::string_view kBuiltinPetReference = "builtin:tessary-honey-bee";

struct PetInfo {
  std::string reference;  // "builtin:tessary-honey-bee" or "local:" + id
  std::string displayName;
  std::string description;
  std::string creator;  // empty when none
  std::string sourceLabel;
  std::uint32_t frameWidth = 0;
  std::uint32_t frameHeight = 0;
  bool builtIn = false;
  bool canDelete = false;
};

// The honey bee carried by the program; its sheet is a page asset.
PetInfo builtin_pet_info();

// Appends one compact object, keys in field order.
void pet_info_json(const PetInfo& pet, std::string& out);

// The built-in pet first, then every installed pet that passes its checks, sorted by the bytes of
// their display names (stable). Problems with the pets folder only shorten the list. Never empty.
std::vector<PetInfo> all_pet_infos();

// The pet of `all_pet_infos` whose reference equals `reference` byte for byte.
std::optional<PetInfo> find_pet_info(std::string_view reference);

// Takes the first entry out of the list (the built-in pet for a list from `all_pet_infos`); the
// built-in pet for an empty list.
PetInfo first_pet_info(std::vector<PetInfo> pets);

}  // namespace tessary
