/*
 * Reads a skin's seventeen colours from JSON, writes them back as one compact object, and checks
 * them against the format and contrast rules. read_skin_palette looks at the next value and hands
 * an object to read_object or an array to read_array. read_object takes colours by key and tracks
 * which keys it has seen in a bitset; read_array takes them by position. check_skin_palette runs
 * the hex format rule before any contrast pair, because relative_luminance reads characters 1 to 6
 * as hex digits without checking them.
 */
#include "appearance/skin_palette.h"

#include <bitset>
#include <cmath>
#include <optional>

#include "common/ascii.h"
#include "common/json_text.h"
#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

bool is_hex_color(std::string_view color) {
  if (color.size() != 7 || color[0] != '#') return false;
  for (char c : color.substr(1)) {
    if (hex_digit_value(c) < 0) return false;
  }
  return true;
}

// Expands one sRGB byte to linear light. For example, 255 gives c = 1 and (1.055/1.055)^2.4 = 1,
// and 10 gives c ≈ 0.0392, which is at most 0.03928, so the result is c/12.92 ≈ 0.00304.
double linear_channel(int byte) {
  const double c = byte / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The lighter luminance goes on top, so the order of the arguments does not matter. White against
// black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
double contrast_ratio(std::string_view a, std::string_view b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Result<std::string> palette_string(JsonScanner& in) {
  if (in.next() != JsonScanner::Kind::String) return fail(in.error("a colour must be a string"));
  return in.string();
}

// Keys that are not palette keys are skipped, and a palette key given twice is refused rather than
// overwritten. Any bit still unset after the closing brace means a key was absent.
Result<SkinPalette> read_object(JsonScanner& in) {
  SkinPalette palette;
  std::bitset<kSkinPaletteSize> seen;
  auto read = read_members(in, [&](const std::string& key) -> Result<void> {
    auto index = member_index(kSkinPaletteKeys, key);
    if (!index) return in.skip();
    if (seen.test(*index)) return fail("duplicate colour `" + key + "`");
    seen.set(*index);
    auto color = palette_string(in);
    if (!color) return fail(color.error());
    palette.colors[*index] = std::move(*color);
    return {};
  });
  if (!read) return fail(read.error());
  if (auto r = in.close('}'); !r) return fail(r.error());
  if (!seen.all()) return fail(std::string("missing colour"));
  return palette;
}

// Colours land in field order by position. An empty array reaches the count check with zero and
// fails as too few.
Result<SkinPalette> read_array(JsonScanner& in) {
  if (auto r = in.open('['); !r) return fail(r.error());
  SkinPalette palette;
  std::size_t count = 0;
  if (!in.peek_is(']')) {
    for (;;) {
      // The count is checked before the eighteenth colour is read, so no write ever goes past
      // index 16.
      if (count == kSkinPaletteSize) return fail(std::string("too many colours"));
      auto color = palette_string(in);
      if (!color) return fail(color.error());
      palette.colors[count++] = std::move(*color);
      // A false result ends the loop, and the bracket itself is consumed by close below.
      auto again = in.more(']');
      if (!again) return fail(again.error());
      if (!*again) break;
    }
  }
  if (auto r = in.close(']'); !r) return fail(r.error());
  if (count != kSkinPaletteSize) return fail(std::string("too few colours"));
  return palette;
}

}  // namespace

// Copies each view into an owned string and checks nothing.
SkinPalette skin_palette_from(const std::array<std::string_view, kSkinPaletteSize>& colors) {
  SkinPalette palette;
  for (std::size_t i = 0; i < kSkinPaletteSize; ++i) palette.colors[i] = std::string(colors[i]);
  return palette;
}

Result<SkinPalette> read_skin_palette(JsonScanner& in) {
  switch (in.next()) {
    case JsonScanner::Kind::Object:
      return read_object(in);
    case JsonScanner::Kind::Array:
      return read_array(in);
    default:
      return fail(in.error("a palette must be an object or an array"));
  }
}

// Writes whatever the palette holds, with no format check.
void skin_palette_json(const SkinPalette& palette, std::string& out) {
  out += '{';
  for (std::size_t i = 0; i < kSkinPaletteSize; ++i) {
    if (i > 0) out += ',';
    append_json_string(out, kSkinPaletteKeys[i]);
    out += ':';
    append_json_string(out, palette.colors[i]);
  }
  out += '}';
}

// The first colour in key order that fails the format is the one named, for example a value of
// "#12345" or "red".
Result<void> check_skin_palette(const SkinPalette& palette) {
  for (std::size_t i = 0; i < kSkinPaletteSize; ++i) {
    if (!is_hex_color(palette.colors[i])) {
      return fail("皮肤颜色 " + std::string(kSkinPaletteKeys[i]) + " 必须使用 #RRGGBB 格式。");
    }
  }
  struct Pair {
    const std::string& color;
    const std::string& against;
    double minimum;
  };
  const Pair pairs[] = {
      {palette.primaryText(), palette.contentBackground(), 4.5},
      {palette.primaryText(), palette.cardBackground(), 4.5},
      {palette.secondaryText(), palette.contentBackground(), 3.0},
      {palette.accent(), palette.contentBackground(), 3.0},
  };
  for (const Pair& pair : pairs) {
    // The first pair below its minimum stops the check, and the message does not say which pair
    // failed. Black text on a white background gives 21 and passes 4.5.
    if (contrast_ratio(pair.color, pair.against) < pair.minimum) {
      return fail(std::string("皮肤的文字色或强调色对比度不足。"));
    }
  }
  return {};
}

// Hex digits 1–2, 3–4 and 5–6 form the red, green and blue bytes. "#FF0000" gives 0.2126, and
// white gives 1 because the weights sum to 1.
double relative_luminance(std::string_view color) {
  auto channel = [&](std::size_t at) {
    return linear_channel(hex_digit_value(color[at]) * 16 + hex_digit_value(color[at + 1]));
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace tessary
