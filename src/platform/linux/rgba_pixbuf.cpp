/*
 * Checks that the pixels are exactly width × height × 4 bytes before wrapping them; a 16×16 icon
 * needs 1024.
 */
#include "platform/linux/rgba_pixbuf.h"

namespace tessary::platform {

Result<GdkPixbuf*> pixbuf_from_rgba(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return fail("invalid icon image");
  }
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  // Alpha on, 8 bits a sample, rows width*4 bytes apart with no padding.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                image.height, image.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace tessary::platform
