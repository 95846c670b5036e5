/*
 * Decodes PNG bytes into 8-bit RGBA with libpng's simplified API; each failure frees libpng's
 * state and returns its message, or a fallback when that message is empty.
 */
#include "shell/png_image.h"

#include <png.h>

#include <cstring>
#include <string>

namespace tessary {

Result<platform::RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string cause = image.message;
    png_image_free(&image);
    return fail(cause.empty() ? "not a PNG image" : cause);
  }
  image.format = PNG_FORMAT_RGBA;
  platform::RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // The buffer is sized after the format is set to RGBA, so it holds four bytes per pixel, with
  // rows packed because the stride passed below is 0.
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string cause = image.message;
    png_image_free(&image);
    return fail(cause.empty() ? "broken PNG image" : cause);
  }
  return out;
}

}  // namespace tessary
