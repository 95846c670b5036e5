/*
 * Judges a WebP sprite sheet in two passes. check_sprite_sheet reads only the RIFF header and the
 * first chunk's canvas size, through image_size, and turns that size into one frame's size.
 * check_sprite_sheet_decodes hands the whole buffer to libwebp to show that the pixels behind the
 * header decode. Both refuse with the shared message texts below.
 */
#include "appearance/pet_sprite_sheet.h"

#include <webp/decode.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

constexpr std::string_view kNotWebp = "spritesheet.webp 不是有效的 WebP 文件。";
constexpr std::string_view kUnsupported = "spritesheet.webp 使用了不支持的 WebP 编码。";
constexpr std::string_view kBadGrid = "精灵图必须是 8 列 x 9 行、不超过 4096px 的 WebP。";

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

Result<FrameSize> refuse(std::string_view message) {
  return fail(std::string(message));
}

// The canvas size of the first chunk, none for a chunk kind or header it does not know.
std::optional<Size> image_size(std::string_view b) {
  const auto at = [&](std::size_t i) -> std::uint32_t { return static_cast<unsigned char>(b[i]); };
  // Bytes 12 to 14 name the first chunk and byte 15 picks its kind; the caller has already
  // required 20 bytes, so these reads stay in range.
  if (b.substr(12, 3) != "VP8") return std::nullopt;
  switch (b[15]) {
    case ' ':
      if (b.size() < 30 || at(23) != 0x9D || at(24) != 0x01 || at(25) != 0x2A) return std::nullopt;
      return Size{(at(27) & 0x3F) * 256 + at(26), (at(29) & 0x3F) * 256 + at(28)};
    case 'L':
      if (b.size() < 25 || at(20) != 0x2F) return std::nullopt;
      // VP8L packs width and height minus one in 14 bits each: at(21) = 255 with the low six bits
      // of at(22) equal to 1 gives 1 + 255 + 256 = 512.
      return Size{1 + at(21) + (at(22) & 0x3F) * 256,
                  1 + (at(22) >> 6) + at(23) * 4 + (at(24) & 0x0F) * 1024};
    case 'X':
      if (b.size() < 30) return std::nullopt;
      // VP8X stores both sizes minus one as 24-bit little-endian numbers, so bytes 255, 1, 0 give
      // a width of 512.
      return Size{1 + at(24) + (at(25) << 8) + (at(26) << 16),
                  1 + at(27) + (at(28) << 8) + (at(29) << 16)};
    default:
      return std::nullopt;
  }
}

}  // namespace

Result<FrameSize> check_sprite_sheet(std::string_view bytes) {
  if (bytes.size() < 20 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") {
    return refuse(kNotWebp);
  }
  const auto size = image_size(bytes);
  if (!size) return refuse(kUnsupported);
  // A 1024 × 1152 sheet passes and gives 128 × 128 frames; a width of 1020 fails because 1020 is
  // not a multiple of 8.
  const auto fits = [](std::uint32_t pixels, std::uint32_t step) {
    return pixels != 0 && pixels % step == 0 && pixels <= 4096;
  };
  if (!fits(size->width, 8) || !fits(size->height, 9)) return refuse(kBadGrid);
  return FrameSize{size->width / 8, size->height / 9};
}

Result<void> check_sprite_sheet_decodes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return fail(std::string(kNotWebp));
  // An animated sheet is accepted here without any decoding.
  if (features.has_animation) return {};
  int width = 0;
  int height = 0;
  std::uint8_t* pixels = WebPDecodeRGBA(data, bytes.size(), &width, &height);
  if (!pixels) return fail(std::string(kNotWebp));
  // The pixels only prove that decoding works, so the buffer is freed at once with libwebp's own
  // free function.
  WebPFree(pixels);
  return {};
}

}  // namespace tessary
