/*
 * Tests the skin palette. check_skin_palette names the first malformed #RRGGBB key before it looks
 * at contrast. It then rejects text or accent colours whose contrast against the backgrounds falls
 * under thresholds, which the cases put near 4.5 for text and 3 for accent. relative_luminance is
 * checked against the sRGB knee and channel weights. read_skin_palette accepts an object keyed by
 * kSkinPaletteKeys or an array in that order, and skin_palette_json writes the keys back in table
 * order.
 */
#include "appearance/skin_palette.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/settings_json_scanner.h"

namespace tessary {
namespace {

// check_skin_palette gives this one message for every contrast failure, text or accent, so the
// cases below can't tell which pair failed, only that one did.
const std::string kContrast = "皮肤的文字色或强调色对比度不足。";

// A palette that passes: dark text and accent on light backgrounds.
SkinPalette passing() {
  // The seventeen colours go in kSkinPaletteKeys order, so with() can change any one of them by
  // its key name.
  return skin_palette_from({"#FFFFFF", "#F5F7FB", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#F5F7FB",
                            "#E2E8F2", "#182033", "#6E7585", "#2563EB", "#7C3AED", "#16A34A",
                            "#DC2626", "#EA580C", "#2563EB", "#7C3AED", "#0F766E"});
}

// Starts from the passing palette and overwrites each named key's colour, matching names exactly
// against kSkinPaletteKeys. A name not in the table changes nothing, and a later change to the
// same key wins.
SkinPalette with(std::initializer_list<std::pair<std::string_view, std::string_view>> changes) {
  SkinPalette palette = passing();
  for (auto [key, color] : changes) {
    for (std::size_t i = 0; i < kSkinPaletteSize; ++i) {
      if (kSkinPaletteKeys[i] == key) palette.colors[i] = std::string(color);
    }
  }
  return palette;
}

// Each pair of cases sits just either side of a cutoff. Text passes at 4.503 with both backgrounds
// #F5F7FB, then fails when only the content or only the card background becomes #F4F7FC, so
// primary text is checked against each background.
TEST(SkinPalette, ContrastPairsAtTheirThresholds) {
  struct Case {
    const char* what;
    SkinPalette palette;
    bool passes;
  };
  const Case cases[] = {
      {"text #DC2626 on #F5F7FB, ratio about 4.503",
       with({{"primaryText", "#DC2626"},
             {"contentBackground", "#F5F7FB"},
             {"cardBackground", "#F5F7FB"}}),
       true},
      {"content background #F4F7FC, about 4.497",
       with({{"primaryText", "#DC2626"}, {"contentBackground", "#F4F7FC"}}), false},
      {"card background #F4F7FC, about 4.497",
       with({{"primaryText", "#DC2626"}, {"cardBackground", "#F4F7FC"}}), false},
      {"accent #C0392B on #152033, about 3.002",
       with({{"contentBackground", "#152033"},
             {"accent", "#C0392B"},
             {"cardBackground", "#152033"},
             {"primaryText", "#FFFFFF"},
             {"secondaryText", "#FFFFFF"}}),
       true},
      {"accent #0F766E on #152033, about 2.983",
       with({{"contentBackground", "#152033"},
             {"accent", "#0F766E"},
             {"cardBackground", "#152033"},
             {"primaryText", "#FFFFFF"},
             {"secondaryText", "#FFFFFF"}}),
       false},
      {"secondary text like its background", with({{"secondaryText", "#F5F7FB"}}), false},
      {"black on white, ratio 21",
       with({{"primaryText", "#000000"},
             {"contentBackground", "#ffffff"},
             {"cardBackground", "#FFFFFF"}}),
       true},
  };
  for (const Case& c : cases) {
    auto checked = check_skin_palette(c.palette);
    EXPECT_EQ(checked.has_value(), c.passes) << c.what;
    // The message is only compared on expected failures that did fail; a wrong pass is already
    // reported by the line above.
    if (!c.passes && !checked) {
      EXPECT_EQ(checked.error(), kContrast) << c.what;
    }
  }
}

TEST(SkinPalette, FormatNamesTheFirstMalformedKeyBeforeAnyContrast) {
  struct Case {
    SkinPalette palette;
    std::string message;
  };
  // The cases cover a missing #, three digits, a non-hex digit, a trailing space and a multi-byte
  // character. Where two keys are bad, the one earlier in kSkinPaletteKeys is the one named.
  const Case cases[] = {
      {with({{"cardBorder", "ABCDEF"}}), "皮肤颜色 cardBorder 必须使用 #RRGGBB 格式。"},
      {with({{"teal", "#ABC"}}), "皮肤颜色 teal 必须使用 #RRGGBB 格式。"},
      {with({{"info", "#ABCDEG"}}), "皮肤颜色 info 必须使用 #RRGGBB 格式。"},
      {with({{"info", "#ABCDEF "}}), "皮肤颜色 info 必须使用 #RRGGBB 格式。"},
      {with({{"purple", "#ABCDé"}}), "皮肤颜色 purple 必须使用 #RRGGBB 格式。"},
      {with({{"windowBackground", "red"}, {"teal", "blue"}}),
       "皮肤颜色 windowBackground 必须使用 #RRGGBB 格式。"},
      // Too little contrast as well: the format is reported.
      {with({{"primaryText", "#F5F7FB"}, {"warning", "#12345"}}),
       "皮肤颜色 warning 必须使用 #RRGGBB 格式。"},
  };
  for (const Case& c : cases) {
    auto checked = check_skin_palette(c.palette);
    ASSERT_FALSE(checked) << c.message;
    EXPECT_EQ(checked.error(), c.message);
  }
  // Lower-case hex is accepted as readily as upper case.
  EXPECT_TRUE(check_skin_palette(with({{"teal", "#abcdef"}, {"info", "#ABCDEF"}})));
}

TEST(SkinPalette, LuminanceUsesTheKneeAndChannelWeights) {
  EXPECT_DOUBLE_EQ(relative_luminance("#000000"), 0.0);
  // Near rather than equal, since the power branch leaves rounding in the last bits.
  EXPECT_NEAR(relative_luminance("#FFFFFF"), 1.0, 1e-12);
  // Byte 10 takes the linear branch, byte 11 the power branch.
  EXPECT_NEAR(relative_luminance("#0A0000"), 0.2126 * (10 / 255.0) / 12.92, 1e-15);
  EXPECT_NEAR(relative_luminance("#000B00"), 0.7152 * std::pow((11 / 255.0 + 0.055) / 1.055, 2.4),
              1e-15);
  // Hex digits are read without regard to letter case.
  EXPECT_DOUBLE_EQ(relative_luminance("#abcdef"), relative_luminance("#ABCDEF"));
}

// Runs the text through a JsonScanner into read_skin_palette, so each case tests the reader from
// raw JSON.
Result<SkinPalette> read(std::string_view text) {
  JsonScanner in(text, 8);
  return read_skin_palette(in);
}

// Builds an object with every palette key except skip_key. Each value is #00000 followed by the
// key's index mod 10, so key 12 gets #000002. extra_member is appended raw before the closing
// brace.
std::string object_text(std::string_view extra_member = "", std::string_view skip_key = "") {
  std::string out = "{";
  for (std::size_t i = 0; i < kSkinPaletteSize; ++i) {
    if (kSkinPaletteKeys[i] == skip_key) continue;
    // The comma goes in only once a member is already there, which also covers skip_key being the
    // first key.
    if (out.size() > 1) out += ',';
    out += "\"" + std::string(kSkinPaletteKeys[i]) + "\":\"#00000" + std::to_string(i % 10) + "\"";
  }
  if (!extra_member.empty()) out += "," + std::string(extra_member);
  return out + "}";
}

TEST(SkinPalette, ReaderTakesAnObjectOrAnArrayOfSeventeenStrings) {
  struct Case {
    std::string text;
    bool valid;
  };
  std::string array = "[";
  for (std::size_t i = 0; i < kSkinPaletteSize; ++i) {
    array += std::string(i ? "," : "") + "\"#00000" + std::to_string(i % 10) + "\"";
  }
  // Keeps everything before the final comma, leaving sixteen elements. array itself is never
  // closed; each case adds its own ending.
  const std::string sixteen = array.substr(0, array.rfind(',')) + "]";
  // An unknown key with a nested value is skipped; "Teal" differs from "teal" only by case. A
  // missing key, a repeated key, a null or number value, too few or too many array elements, a
  // bare string, null or a number all fail.
  const Case cases[] = {
      {object_text(), true},
      {object_text(R"("Teal":{"nested":[1,null]})"), true},
      {object_text("", "teal"), false},
      {object_text(R"("teal":"#000000")"), false},
      {object_text("", "teal").insert(1, R"("teal":null,)"), false},
      {object_text("", "teal").insert(1, R"("teal":7,)"), false},
      {array + "]", true},
      {sixteen, false},
      {array + ",\"#000000\"]", false},
      {"\"#000000\"", false},
      {"null", false},
      {"17", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text).has_value(), c.valid) << c.text;
  // The array read and the object read give equal palettes, so array positions follow
  // kSkinPaletteKeys order.
  EXPECT_EQ(*read(array + "]"), *read(object_text()));
}

TEST(SkinPalette, JsonKeepsFieldOrderAndLetterCase) {
  // teal, the last key in the table, comes first here with lower-case hex; the loop adds the other
  // sixteen keys in table order.
  std::string reordered = "{\"teal\":\"#abcdef\"";
  for (std::size_t i = 0; i + 1 < kSkinPaletteSize; ++i) {
    reordered += ",\"" + std::string(kSkinPaletteKeys[i]) + "\":\"#000000\"";
  }
  auto read_back = read(reordered + "}");
  ASSERT_TRUE(read_back);
  std::string out;
  skin_palette_json(*read_back, out);
  // The output follows kSkinPaletteKeys order, not the input order, and keeps #abcdef in lower
  // case.
  EXPECT_TRUE(out.starts_with(R"({"windowBackground":"#000000","contentBackground":"#000000",)"));
  EXPECT_TRUE(out.ends_with(R"("purple":"#000000","teal":"#abcdef"})"));
  // No space anywhere, so the writer emits compact JSON.
  EXPECT_EQ(out.find(' '), std::string::npos);
}

}  // namespace
}  // namespace tessary
