/*
 * Accepts a sidebar PNG only when both passes agree: header_fits tests size, signature and the
 * IHDR fields at fixed offsets, and chunks_fit walks the chunks from offset 8 to IEND.
 */
#include "appearance/sidebar_png.h"

#include <cstdint>

namespace tessary {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool header_fits(std::string_view bytes) {
  if (bytes.size() < 33 || bytes.size() > kSidebarPngLimit) return false;
  if (bytes.substr(0, 8) != kSignature) return false;
  // Offsets 16 and 20 hold the IHDR width and height; bytes 24 to 28 must be bit depth 8, colour
  // type 6 (RGBA), and zero for compression, filter and interlace.
  return big_endian(bytes, 16) == 512 && big_endian(bytes, 20) == 768 && bytes[24] == 8 &&
         bytes[25] == 6 && bytes[26] == 0 && bytes[27] == 0 && bytes[28] == 0;
}

bool chunks_fit(std::string_view bytes) {
  bool image_data = false;
  std::uint64_t at = 8;
  for (;;) {
    // A chunk is length, type, data and CRC, so it ends 12 bytes past its length: an IHDR of
    // length 13 ends at 8 + 12 + 13 = 33, the smallest size accepted.
    const std::uint64_t end = at + 12 + big_endian(bytes, at);
    if (end > bytes.size()) return false;
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT") image_data = true;
    if (type == "IEND") return image_data;
    if (type == "IHDR" && at != 8) return false;
    // Fewer than 12 bytes left cannot hold another chunk's length and type, so the file is refused
    // before reading past its end; bytes after IEND are never looked at.
    if (bytes.size() - end < 12) return false;
    at = end;
  }
}

}  // namespace

Result<void> check_sidebar_png(std::string_view bytes) {
  if (!header_fits(bytes) || !chunks_fit(bytes)) return fail(std::string(kSidebarPngError));
  return {};
}

}  // namespace tessary
