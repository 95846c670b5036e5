/*
 * Checks three functions. app_icon_png returns one built-in 512-square RGBA PNG per exact name,
 * and the default picture for "" and for any other name. decode_png reads such a file into width,
 * height and RGBA pixels. apply_app_icon puts the chosen picture on the main window and on the
 * tray, each only where it exists.
 */
#include "shell/app_icons.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "desktop_fixture.h"
#include "shell/png_image.h"
#include "shell/tray.h"

namespace tessary {
namespace {

using AppIconTest = DesktopFixture;

struct Rgb {
  int r, g, b;
};

// The colour of the square's background left of the mascot, half-way down.
Rgb background_of(std::string_view app_icon) {
  auto image = decode_png(app_icon_png(app_icon));
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. On
  // failure black comes back, and the colour checks fail as well.
  EXPECT_TRUE(image);
  if (!image) return {};
  // Four bytes per pixel, row by row: with a width of 512, row 248 and column 84 start at byte
  // (248 × 512 + 84) × 4 = 508240.
  const std::size_t at = (static_cast<std::size_t>(248) * image->width + 84) * 4;
  return {image->pixels[at], image->pixels[at + 1], image->pixels[at + 2]};
}

TEST(AppIcons, SevenDistinctPicturesOf512SquareRgba) {
  std::set<std::string> seen;
  for (const char* name : {"", "Cubo", "Dusk", "Night", "Crest", "Gleam", "Rainbow"}) {
    auto png = app_icon_png(name);
    ASSERT_FALSE(png.empty()) << name;
    // The file itself is 8-bit RGBA: IHDR's bit depth 8 and colour type 6.
    ASSERT_GT(png.size(), 26u);
    // The eight-byte signature, IHDR's length and type, and its width and height take bytes 0 to
    // 23, so the bit depth and colour type are bytes 24 and 25.
    EXPECT_EQ(png[24], 8) << name;
    EXPECT_EQ(png[25], 6) << name;
    auto image = decode_png(png);
    ASSERT_TRUE(image) << name << ": " << image.error();
    EXPECT_EQ(image->width, 512);
    EXPECT_EQ(image->height, 512);
    // A transparent margin around the rounded square.
    EXPECT_EQ(image->pixels[3], 0) << name;
    EXPECT_EQ(image->pixels[(512 * 256 + 2) * 4 + 3], 0) << name;
    seen.insert(std::string(png.begin(), png.end()));
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(AppIcons, OnlyExactNamesSelectAVariant) {
  const auto product = app_icon_png("");
  for (const char* other :
       {"night", "Night ", " Cubo", "RAINBOW", "Tessary", "unknown", "app-icon"}) {
    auto png = app_icon_png(other);
    // The same storage, not merely equal bytes: case and surrounding spaces count, and unknown
    // names get the default's own buffer.
    EXPECT_EQ(png.data(), product.data()) << other;
  }
  EXPECT_NE(app_icon_png("Night").data(), product.data());
}

TEST(AppIcons, BackgroundsFollowTheirNames) {
  Rgb yellow = background_of("");
  EXPECT_GT(yellow.r, 200);
  EXPECT_GT(yellow.g, 160);
  EXPECT_LT(yellow.b, 120);
  Rgb blue = background_of("Cubo");
  EXPECT_GT(blue.b, blue.r + 60);
  Rgb night = background_of("Night");
  EXPECT_LT(night.r + night.g + night.b, 150);
  Rgb green = background_of("Crest");
  EXPECT_GT(green.g, green.r + 40);
  EXPECT_GT(green.g, green.b + 40);
  Rgb violet = background_of("Gleam");
  EXPECT_GT(violet.b, violet.g + 40);
  EXPECT_GT(violet.r, violet.g);
  Rgb dusk = background_of("Dusk");
  EXPECT_GT(dusk.r, 200);
  EXPECT_LT(dusk.b, 120);
}

TEST(PngImage, RefusesWhatIsNotAWholePng) {
  auto product = app_icon_png("");
  std::vector<std::uint8_t> cut(product.begin(), product.begin() + product.size() / 2);
  EXPECT_FALSE(decode_png(cut));
  const std::array<std::uint8_t, 4> text{'t', 'e', 'x', 't'};
  EXPECT_FALSE(decode_png(text));
  EXPECT_FALSE(decode_png({}));
}

TEST_F(AppIconTest, AppliedToTheWindowAndToTheTrayWhereTheyExist) {
  auto gleam = decode_png(app_icon_png("Gleam"));
  ASSERT_TRUE(gleam);
  apply_app_icon(app, "Gleam");  // no tray yet: the window only
  ASSERT_TRUE(main_window().icon);
  EXPECT_EQ(main_window().icon->pixels, gleam->pixels);
  EXPECT_FALSE(find_main_tray(app));

  ASSERT_TRUE(create_tray(ctx()));
  apply_app_icon(app, "nonsense");
  auto product = decode_png(app_icon_png(""));
  EXPECT_EQ(main_window().icon->pixels, product->pixels);
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.icon.pixels, product->pixels);

  ASSERT_TRUE(app.close("main"));
  apply_app_icon(app, "Gleam");  // no window: the tray still changes
  EXPECT_EQ(app.fake_tray.icons.at("main").spec.icon.pixels, gleam->pixels);
}

}  // namespace
}  // namespace tessary
