/*
 * Serialises a SkinInfo by appending to out, escaping each string through append_json_string and
 * each palette through skin_palette_json, so several skins can share one buffer.
 */
#include "appearance/skin_info.h"

#include "common/json_text.h"

namespace tessary {

void skin_info_json(const SkinInfo& skin, std::string& out) {
  out += "{\"id\":";
  append_json_string(out, skin.id);
  out += ",\"name\":";
  append_json_string(out, skin.name);
  out += ",\"description\":";
  append_json_string(out, skin.description);
  out += ",\"appearance\":";
  append_json_string(out, skin.appearance);
  out += skin.builtIn ? ",\"builtIn\":true" : ",\"builtIn\":false";
  out += ",\"palette\":";
  skin_palette_json(skin.palette, out);
  if (skin.darkPalette) {
    out += ",\"darkPalette\":";
    skin_palette_json(*skin.darkPalette, out);
  }
  out += skin.hasArtwork ? ",\"hasArtwork\":true}" : ",\"hasArtwork\":false}";
}

}  // namespace tessary
