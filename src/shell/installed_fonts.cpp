/*
 * Lists installed font family names through Pango's cairo font map and returns them sorted with
 * duplicates removed.
 */
#include "shell/installed_fonts.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace tessary {

std::vector<std::string> installed_font_families() {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  // The names are copied into std::string before the families array is freed and the map is
  // released.
  for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
  g_free(families);
  g_object_unref(map);
  std::sort(names.begin(), names.end());
  // Sorting before std::unique places equal names next to each other, so each name is kept once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace tessary
