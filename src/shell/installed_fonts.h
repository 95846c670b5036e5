#pragma once
// The font families installed on this machine, handed to the pages with their bootstrap so that
// they can leave out of their font lists the families that are not here.
#include <string>
#include <vector>

namespace tessary {

// The family names fontconfig lists (with Pango's own aliases: "Sans", "Serif", "Monospace", ...),
// sorted, each once. Reads through a font map of its own, so it may run on any thread; the first
// listing of a run loads fontconfig's configuration and caches (about 10 ms).
std::vector<std::string> installed_font_families();

}  // namespace tessary
