/*
 * Checks check_sidebar_png in two ways: against PNG byte strings built by the skin fixture, and
 * against the built-in skins' SVG artwork after rsvg-convert turns it into PNG. The table lists
 * what the check lets through, such as trailing bytes, wrong CRCs and extra chunks. It also lists
 * each header field and chunk-order rule that makes the check refuse.
 */
#include "appearance/sidebar_png.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "appearance/skin_fixture.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test::png_chunk;
using test::png_start;
using test::PngHeader;

TEST(SidebarPng, HeaderFieldsAndChunkWalk) {
  const std::string idat = png_chunk("IDAT", "data");
  const std::string iend = png_chunk("IEND", "");
  std::string bad_crc = test::sidebar_png();
  // sidebar_png ends with the IEND CRC, which is four zero bytes. Setting the last of them to 0x7F
  // still passes, so CRCs are not verified.
  bad_crc[bad_crc.size() - 1] = '\x7F';
  struct Case {
    const char* what;
    std::string bytes;
    bool passes;
  };
  // png_start is 33 bytes: the 8-byte signature plus a 25-byte IHDR chunk. Each IDAT chunk here is
  // 16 bytes, so cutting at 40 lands inside IDAT and cutting at 32 lands inside the IHDR CRC. The
  // 11 trailing bytes in the no-end case are one short of an empty chunk's 12.
  const Case cases[] = {
      {"plain", png_start() + idat + iend, true},
      {"bytes after the end chunk", png_start() + idat + iend + "trailing", true},
      {"wrong CRCs", bad_crc, true},
      {"text chunk before the data", png_start() + png_chunk("tEXt", "a\0b") + idat + iend, true},
      {"768 x 512", png_start({768, 512}) + idat + iend, false},
      {"colour type 2", png_start({.color_type = 2}) + idat + iend, false},
      {"depth 16", png_start({.depth = 16}) + idat + iend, false},
      {"interlaced", png_start({.interlace = 1}) + idat + iend, false},
      {"end before data", png_start() + iend + idat, false},
      {"cut inside a chunk", (png_start() + idat + iend).substr(0, 40), false},
      {"second header", png_start() + png_chunk("IHDR", std::string(13, '\0')) + idat + iend,
       false},
      {"no end chunk", png_start() + idat + "12345678901", false},
      {"bad signature", "\x89PNX" + (png_start() + idat + iend).substr(4), false},
      {"too short", png_start().substr(0, 32), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_sidebar_png(c.bytes).has_value(), c.passes) << c.what;
  }
  // The empty string is refused, and .error() gives the message naming the required size and
  // format.
  EXPECT_EQ(check_sidebar_png("").error(), "sidebar.png 必须是 512×768、8 位 RGBA 透明 PNG。");
}

// The built-in skins' artwork, rasterised as the page build does, is a valid sidebar picture.
TEST(SidebarPng, BuiltinArtworkPasses) {
  // The path is resolved from this source file's location, so __FILE__ must still name a path that
  // exists when the test runs.
  const auto images = std::filesystem::path(__FILE__).parent_path() / "../../web/images";
  TempDir dir;
  for (const char* name : {"ts-midnight", "ts-paper"}) {
    const auto svg = images / (std::string(name) + ".svg");
    const auto png = dir / (std::string(name) + ".png");
    const std::string command =
        "rsvg-convert --format png --output '" + png.string() + "' '" + svg.string() + "'";
    // rsvg-convert must be on PATH. ASSERT stops the loop at the first failed conversion, so no
    // stale PNG is checked.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(check_sidebar_png(read_file_text(png))) << name;
  }
}

}  // namespace
}  // namespace tessary
