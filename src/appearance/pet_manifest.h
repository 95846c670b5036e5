#pragma once
// pet.json of a pet folder: the strict reader of its JSON shape. The values' own rules (format, id,
// names, sheet path) are checked by the pet folder reader.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

struct PetManifest {
  std::string format;
  std::string id;
  std::string displayName;
  std::string description;
  std::string spritesheetPath;
  std::optional<std::string> creator;  // absent and null both mean none
};

// One object (each key at most once, unknown keys skipped, the five required keys present as
// strings) or an array of five strings and an optional creator; JSON white space only around it,
// no byte-order mark, fewer than 128 levels of nesting.
Result<PetManifest> read_pet_manifest(std::string_view bytes);

}  // namespace tessary
