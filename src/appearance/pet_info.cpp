/*
 * Describes the built-in honey bee with fixed texts and 192-pixel frames, and writes any pet as
 * one JSON object appended to a caller's buffer, so pet_list_json can put several objects into one
 * array text.
 */
#include "appearance/pet_info.h"

#include "common/json_text.h"

namespace tessary {

PetInfo builtin_pet_info() {
  PetInfo pet;
  pet.reference = std::string(kBuiltinPetReference);
  pet.displayName = "Tessary 小蜜蜂";
  pet.description = "由现有 logo 分离出的蜜蜂，翅膀持续轻轻煽动。";
  pet.creator = "Tessary";
  pet.sourceLabel = "Tessary 内置";
  pet.frameWidth = 192;
  pet.frameHeight = 192;
  pet.builtIn = true;
  pet.canDelete = false;
  return pet;
}

// Text fields go through append_json_string for escaping; numbers and flags are written directly,
// and the closing brace comes with canDelete.
void pet_info_json(const PetInfo& pet, std::string& out) {
  out += "{\"reference\":";
  append_json_string(out, pet.reference);
  out += ",\"displayName\":";
  append_json_string(out, pet.displayName);
  out += ",\"description\":";
  append_json_string(out, pet.description);
  out += ",\"creator\":";
  append_json_string(out, pet.creator);
  out += ",\"sourceLabel\":";
  append_json_string(out, pet.sourceLabel);
  out += ",\"frameWidth\":" + std::to_string(pet.frameWidth);
  out += ",\"frameHeight\":" + std::to_string(pet.frameHeight);
  out += pet.builtIn ? ",\"builtIn\":true" : ",\"builtIn\":false";
  out += pet.canDelete ? ",\"canDelete\":true}" : ",\"canDelete\":false}";
}

}  // namespace tessary
