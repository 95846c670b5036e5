#pragma once
// The seventeen colours of a skin: reading them from a manifest, writing them for the pages, and
// the format and contrast rules a skin pack's palette must pass.
#include <array>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

class JsonScanner;

inline constexpr std::size_t kSkinPaletteSize = 17;

// The keys in field order, which is also the order of the JSON keys, of the format check and of
// the texts given to skin_palette_from.
inline constexpr std::array<std::string_view, kSkinPaletteSize> kSkinPaletteKeys{
    "windowBackground",
    "contentBackground",
    "sidebarStart",
    "sidebarEnd",
    "toolbarBackground",
    "cardBackground",
    "cardBorder",
    "primaryText",
    "secondaryText",
    "accent",
    "secondaryAccent",
    "success",
    "danger",
    "warning",
    "info",
    "purple",
    "teal"};

// Each colour as written ("#RRGGBB", letter case kept), indexed like kSkinPaletteKeys.
struct SkinPalette {
  std::array<std::string, kSkinPaletteSize> colors;

  const std::string& windowBackground() const { return colors[0]; }
  const std::string& contentBackground() const { return colors[1]; }
  const std::string& cardBackground() const { return colors[5]; }
  const std::string& primaryText() const { return colors[7]; }
  const std::string& secondaryText() const { return colors[8]; }
  const std::string& accent() const { return colors[9]; }
  bool operator==(const SkinPalette&) const = default;
};

SkinPalette skin_palette_from(const std::array<std::string_view, kSkinPaletteSize>& colors);

// Reads the value that comes next: an object with each of the seventeen keys once and a string
// value (other keys skipped), or an array of exactly seventeen strings. Only the shape is checked.
Result<SkinPalette> read_skin_palette(JsonScanner& in);

// Appends the palette as one compact JSON object, keys in field order.
void skin_palette_json(const SkinPalette& palette, std::string& out);

// Every colour "#" and six hexadecimal digits (the first failing key named), then the four text
// and accent contrast pairs.
Result<void> check_skin_palette(const SkinPalette& palette);

// The relative luminance (0 to 1) of a colour that passed the format rule.
double relative_luminance(std::string_view color);

}  // namespace tessary
