#pragma once
// The three skins built into the program.
#include <string_view>
#include <vector>

#include "appearance/skin_info.h"

namespace tessary {

// True for a language text of at least two bytes that begins with "en" (case-sensitive).
bool builtin_text_is_english(std::string_view language);

// The built-in skins in table order, named and described in the language.
std::vector<SkinInfo> builtin_skins(std::string_view language);

}  // namespace tessary
