#pragma once
// Pets made in tests: WebP headers of given sizes, pet.json texts, pet folders, and the pets folder
// chosen through TESSARY_PETS_DIR.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::test {

// A lossless (VP8L) header of the size, padded with a few bytes of image data.
std::string webp_lossless(std::uint32_t width, std::uint32_t height);
// An extended (VP8X) header with this canvas size.
std::string webp_extended(std::uint32_t width, std::uint32_t height);
// A lossy (VP8) key frame header of the size, `size` bytes long in all (at least 20).
std::string webp_lossy(std::uint32_t width, std::uint32_t height, std::size_t size = 30);
// A sheet that passes the check: 1536 x 1728, frames of 192 x 192.
// A real lossless WebP of that size, one colour throughout, that decodes.
std::string webp_image(std::uint32_t width, std::uint32_t height);
// A real sheet of 1,536 by 1,728 pixels.
std::string sprite_sheet();

struct PetJson {
  std::string id = "otter";
  std::string displayName = "Otter";
  std::string description = "Swims";
  std::string creator = "null";  // JSON text of the value, or empty for no key
  std::string format = "tessary-pet";
  std::string spritesheetPath = "spritesheet.webp";
};
// pet.json as an object with the given values (strings escaped only for '"').
std::string pet_json(const PetJson& values);
std::string pet_json(std::string_view id, std::string_view name = "Otter");

// <folder>/pet.json and spritesheet.webp.
void write_pet_folder(const std::filesystem::path& folder, std::string_view json,
                      std::string_view sheet = sprite_sheet());

// Points TESSARY_PETS_DIR at the folder while the object lives.
class ScopedPetsDir {
 public:
  explicit ScopedPetsDir(const std::filesystem::path& folder);
  ~ScopedPetsDir();
  ScopedPetsDir(const ScopedPetsDir&) = delete;
  ScopedPetsDir& operator=(const ScopedPetsDir&) = delete;
};

}  // namespace tessary::test
