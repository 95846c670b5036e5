/*
 * Builds pet test data: minimal WebP files whose headers carry a chosen size, a real WebP encoded
 * with libwebp, pet.json texts, pet folders on disk, and the environment setting for the pets
 * folder. The header builders share le32 and riff, which wrap one chunk in a RIFF/WEBP container.
 * The real image is encoded once and cached by sprite_sheet.
 */
#include "appearance/pet_fixture.h"

#include <webp/encode.h>

#include <cstdlib>
#include <vector>

#include "support/file_text.h"

namespace tessary::test {
namespace {

// Writes the value as 4 little-endian bytes, which is how RIFF and WebP headers store numbers.
std::string le32(std::uint32_t value) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

std::string riff(std::string_view chunk) {
  // The RIFF size counts "WEBP" as well as the chunk, hence the extra 4.
  return "RIFF" + le32(static_cast<std::uint32_t>(chunk.size() + 4)) + "WEBP" + std::string(chunk);
}

}  // namespace

std::string webp_lossless(std::uint32_t width, std::uint32_t height) {
  // Width minus one goes in bits 0-13, height minus one in bits 14-27, and bit 28 is set. For 1536
  // x 1728 that is 1535 | 1727 << 14 | 1 << 28. The 11 filler bytes bring the file to 36 bytes.
  const std::uint32_t bits = (width - 1) | ((height - 1) << 14) | (1u << 28);
  const std::string data = "\x2f" + le32(bits) + std::string(11, '\x11');
  return riff("VP8L" + le32(static_cast<std::uint32_t>(data.size())) + data);
}

std::string webp_extended(std::uint32_t width, std::uint32_t height) {
  // A 4-byte flags word comes first, then width minus one and height minus one in 3 bytes each,
  // making 30 bytes in all.
  const std::string data =
      le32(0x10) + le32(width - 1).substr(0, 3) + le32(height - 1).substr(0, 3);
  return riff("VP8X" + le32(static_cast<std::uint32_t>(data.size())) + data);
}

std::string webp_lossy(std::uint32_t width, std::uint32_t height, std::size_t size) {
  // Width and height follow these six bytes as 16-bit little-endian values, at file offsets 26 and
  // 28.
  std::string data = std::string("\x10\x02\x00\x9d\x01\x2a", 6);
  data += static_cast<char>(width & 0xFF);
  data += static_cast<char>(width >> 8);
  data += static_cast<char>(height & 0xFF);
  data += static_cast<char>(height >> 8);
  std::string bytes = riff("VP8 " + le32(static_cast<std::uint32_t>(data.size())) + data);
  // Cuts the 30-byte result to the requested length, or pads it with zeros.
  bytes.resize(size, '\0');
  return bytes;
}

std::string webp_image(std::uint32_t width, std::uint32_t height) {
  // Every RGBA byte is 0x80, so the image is one grey tone throughout. The row stride is 4 bytes
  // per pixel.
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0x80);
  std::uint8_t* encoded = nullptr;
  const std::size_t size =
      WebPEncodeLosslessRGBA(pixels.data(), static_cast<int>(width), static_cast<int>(height),
                             static_cast<int>(width * 4), &encoded);
  std::string out(reinterpret_cast<const char*>(encoded), size);
  // The encoder's buffer has already been copied into out, so it can be released here.
  WebPFree(encoded);
  return out;
}

std::string sprite_sheet() {
  // Encoded once per process, and each caller receives a copy.
  static const std::string sheet = webp_image(1536, 1728);
  return sheet;
}

std::string pet_json(const PetJson& v) {
  // Adds quotes and nothing else. The creator goes in as raw JSON text and is left out when empty.
  const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
  std::string out = "{\"format\":" + quoted(v.format) + ",\"id\":" + quoted(v.id) +
                    ",\"displayName\":" + quoted(v.displayName) +
                    ",\"description\":" + quoted(v.description) +
                    ",\"spritesheetPath\":" + quoted(v.spritesheetPath);
  if (!v.creator.empty()) out += ",\"creator\":" + v.creator;
  return out + "}";
}

std::string pet_json(std::string_view id, std::string_view name) {
  PetJson values;
  values.id = std::string(id);
  values.displayName = std::string(name);
  return pet_json(values);
}

void write_pet_folder(const std::filesystem::path& folder, std::string_view json,
                      std::string_view sheet) {
  std::filesystem::create_directories(folder);
  write_file_text(folder / "pet.json", json);
  write_file_text(folder / "spritesheet.webp", sheet);
}

ScopedPetsDir::ScopedPetsDir(const std::filesystem::path& folder) {
  ::setenv("TESSARY_PETS_DIR", folder.c_str(), 1);
}

ScopedPetsDir::~ScopedPetsDir() {
  ::unsetenv("TESSARY_PETS_DIR");
}

}  // namespace tessary::test
