#pragma once
// PNG pictures decoded into RGBA pixels.
#include <cstdint>
#include <span>

#include "common/result.h"
#include "platform/windows.h"

namespace tessary {

// Any PNG (palette, grey, 16-bit, with or without alpha) as 8-bit RGBA; fails with libpng's
// message on bytes that are not a whole PNG.
Result<platform::RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace tessary
