#pragma once
// The header of a pet's sprite sheet: a WebP image in a grid of 8 columns and 9 rows.
#include <cstdint>
#include <string_view>

#include "common/result.h"

namespace tessary {

inline constexpr std::uint64_t kSpriteSheetLimit = 10'485'760;

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The frame size read from the first chunk (VP8, VP8L or VP8X) of the WebP header; the image data
// is not decoded. The width must be a multiple of 8 and the height of 9, each 1 to 4,096 pixels.
Result<FrameSize> check_sprite_sheet(std::string_view bytes);

// Whether the whole image decodes (a sheet that passed `check_sprite_sheet`); a header without the
// image behind it, or damaged image data, gives "spritesheet.webp 不是有效的 WebP 文件。". An
// animated sheet is taken as its header says.
Result<void> check_sprite_sheet_decodes(std::string_view bytes);

}  // namespace tessary
