#pragma once
// A skin as the pages receive it, built-in or installed, and its JSON form.
#include <optional>
#include <string>

#include "appearance/skin_palette.h"

namespace tessary {

struct SkinInfo {
  std::string id;
  std::string name;
  std::string description;
  std::string appearance;  // "light", "dark", or empty to follow the user's choice
  bool builtIn = false;
  SkinPalette palette;
  std::optional<SkinPalette> darkPalette;
  bool hasArtwork = false;
};

// Appends one compact object, keys in field order; no darkPalette key when there is none.
void skin_info_json(const SkinInfo& skin, std::string& out);

}  // namespace tessary
