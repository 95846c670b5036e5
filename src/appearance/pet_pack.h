#pragma once
// Screening a pet pack's entries before anything is written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessary {

class ZipReader;

inline constexpr std::uint64_t kPetPackLimit = 12'582'912;

// A file entry of the pack: its full name and its index in the archive.
struct PetPackFile {
  std::string name;
  std::uint64_t index = 0;
};

// The entries of an accepted pack.
struct PetPackEntries {
  std::uint64_t pet_json = 0;
  std::uint64_t sprite_sheet = 0;
};

// The part before the first "/", none for a name without one.
std::optional<std::string_view> top_folder_of(std::string_view name);
// The top folders of the files that have one, in list order.
std::vector<std::string_view> pack_top_folders(const std::vector<PetPackFile>& files);
// The last part of every file's name, in list order.
std::vector<std::string_view> pack_file_names(const std::vector<PetPackFile>& files);
// The position of the first name equal to "pet.json" / "spritesheet.webp".
std::optional<std::size_t> find_pet_json_name(const std::vector<std::string_view>& names);
std::optional<std::size_t> find_sprite_sheet_name(const std::vector<std::string_view>& names);

// 1 to 8 entries with safe names and no links, at most 12 MiB declared in all, exactly the two
// files side by side at the top or in one folder; the first refusal's message.
Result<PetPackEntries> screen_pet_pack(const ZipReader& archive);

}  // namespace tessary
