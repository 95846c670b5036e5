/*
 * Builds the built-in skin records from a constant table. Each row holds the texts in both
 * languages and points at fixed colour lists. builtin_skins picks one language per call and turns
 * the lists into palettes through skin_palette_from. Only the first row points at a second list
 * for dark mode and leaves its appearance empty; the other two set their appearance and leave the
 * dark palette unset.
 */
#include "appearance/builtin_skins.h"

#include <array>
#include <optional>

namespace tessary {
namespace {

using Colors = std::array<std::string_view, kSkinPaletteSize>;

// The four lists share one position order, which skin_palette_from reads. A list with more than
// kSkinPaletteSize entries does not compile.
constexpr Colors kClassic{"#EEF2F8", "#EEF2F8", "#FFFFFF", "#FFFFFF", "#F5F7FB", "#FFFFFF",
                          "#E2E8F2", "#182033", "#6E7585", "#2563EB", "#7C3AED", "#16A34A",
                          "#DC2626", "#EA580C", "#2563EB", "#7C3AED", "#0F766E"};
constexpr Colors kClassicDark{"#101827", "#101827", "#080E1A", "#080E1A", "#152033", "#182235",
                              "#2B3950", "#F4F7FC", "#AAB4C5", "#60A5FA", "#A78BFA", "#4ADE80",
                              "#F87171", "#FB923C", "#60A5FA", "#A78BFA", "#2DD4BF"};
constexpr Colors kMidnight{"#12151C", "#171B24", "#2A2113", "#12151C", "#1D222C", "#1F2430",
                           "#333B4A", "#F6F7FA", "#AEB8C8", "#FFC21A", "#6FD3FF", "#4ADE80",
                           "#FF6B6B", "#FFB84D", "#64B5FF", "#B79CFF", "#4FE0C0"};
constexpr Colors kPaper{"#FFF8E8", "#FFFDF7", "#FFE9B0", "#FFF8E8", "#FFFFFF", "#FFFFFF",
                        "#EADFC8", "#2A2418", "#6F6656", "#B26A00", "#2E7DA8", "#168A5B",
                        "#C0392B", "#B26A00", "#2E7DA8", "#7357B5", "#0F7F84"};

struct BuiltinSkin {
  std::string_view id;
  std::string_view english_name;
  std::string_view chinese_name;
  std::string_view english_description;
  std::string_view chinese_description;
  std::string_view appearance;
  const Colors* palette;
  // Null when the skin has a single palette; builtin_skins then leaves darkPalette unset.
  const Colors* dark_palette;
  bool has_artwork;
};

// The size 3 must match the row count, and the row order is the order in which builtin_skins
// returns the skins.
constexpr std::array<BuiltinSkin, 3> kBuiltinSkins{{
    {"tessary.classic", "Classic Slate", "经典蓝灰",
     "Tessary's classic slate palette; follows your light/dark setting.",
     "Tessary 经典蓝灰配色，跟随系统或你选择的明暗模式。", "", &kClassic, &kClassicDark, false},
    {"tessary.midnight", "Midnight Honey", "深夜蜂蜜",
     "Graphite dark theme with Tessary honey accents and bee artwork.",
     "石墨深色底、Tessary 蜂蜜黄强调色，附蜜蜂侧栏图。", "dark", &kMidnight, nullptr, true},
    {"tessary.paper", "Warm Paper", "暖纸白",
     "Warm paper-white theme with amber accents and bee artwork.",
     "暖白纸感配色与琥珀强调色，附蜜蜂侧栏图。", "light", &kPaper, nullptr, true},
}};

}  // namespace

bool builtin_text_is_english(std::string_view language) {
  // Example: "en-US" and "en" count as English, while "EN", "e" and "zh-CN" do not. Any language
  // that is not English gets the Chinese texts.
  return language.starts_with("en");
}

std::vector<SkinInfo> builtin_skins(std::string_view language) {
  const bool english = builtin_text_is_english(language);
  std::vector<SkinInfo> skins;
  skins.reserve(kBuiltinSkins.size());
  for (const BuiltinSkin& row : kBuiltinSkins) {
    // Fields not set below keep their SkinInfo defaults.
    SkinInfo& skin = skins.emplace_back();
    skin.id = row.id;
    skin.name = english ? row.english_name : row.chinese_name;
    skin.description = english ? row.english_description : row.chinese_description;
    skin.appearance = row.appearance;
    skin.builtIn = true;
    skin.palette = skin_palette_from(*row.palette);
    // Without a dark list, darkPalette keeps its default.
    if (row.dark_palette) skin.darkPalette = skin_palette_from(*row.dark_palette);
    skin.hasArtwork = row.has_artwork;
  }
  return skins;
}

}  // namespace tessary
