#pragma once
// manifest.json of an installed skin: the strict reader of its JSON shape. The values' own rules
// (format, version, id, names, artwork, appearance, colours) are checked by the skin folder reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appearance/skin_palette.h"
#include "appearance/skin_text.h"
#include "common/result.h"

namespace tessary {

struct SkinManifest {
  std::string format;
  std::int32_t schemaVersion = 0;
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<LocalizedTexts> localizedNames;
  std::optional<LocalizedTexts> localizedDescriptions;
  std::string appearance;
  std::string artwork;
  SkinPalette colors;
};

// One object (each key at most once, unknown keys skipped, required keys present and not null) or
// an array of the ten values in key order; JSON white space only around it, no byte-order mark.
Result<SkinManifest> read_skin_manifest(std::string_view bytes);

}  // namespace tessary
