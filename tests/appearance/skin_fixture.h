#pragma once
// Skins made in tests: sidebar pictures as PNG bytes, manifests, skin folders, skin packs written
// with libzip (hostile ones included) and the skins folder chosen through TESSARY_SKINS_DIR.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::test {

struct PngHeader {
  std::uint32_t width = 512;
  std::uint32_t height = 768;
  std::uint8_t depth = 8;
  std::uint8_t color_type = 6;
  std::uint8_t interlace = 0;
};

// One PNG chunk: length, type, data and a CRC left zero (never checked).
std::string png_chunk(std::string_view type, std::string_view data);
// The PNG signature and an image header chunk.
std::string png_start(const PngHeader& header = {});
// A sidebar picture that passes the check: header, one image data chunk, end chunk.
std::string sidebar_png();

// A manifest that passes every check, with the id and name given.
std::string skin_manifest(std::string_view id, std::string_view name = "Ocean");

// <folder>/manifest.json and sidebar.png.
void write_skin_folder(const std::filesystem::path& folder, std::string_view manifest,
                       std::string_view png = sidebar_png());

struct PackEntry {
  std::string name;
  std::string bytes;
  std::optional<std::uint32_t> unix_mode;  // external attributes from a Unix system
};

// Writes a ZIP of the entries (deflated, in order) at `path`.
void write_pack(const std::filesystem::path& path, const std::vector<PackEntry>& entries);
// A pack holding a valid skin with this id at its top.
std::vector<PackEntry> valid_pack(std::string_view id);
// Rewrites the uncompressed size recorded for the named entry, in its local header and in the
// central directory.
void patch_declared_size(const std::filesystem::path& path, std::string_view name,
                         std::uint32_t size);

// Points TESSARY_SKINS_DIR at the folder while the object lives.
class ScopedSkinsDir {
 public:
  explicit ScopedSkinsDir(const std::filesystem::path& folder);
  ~ScopedSkinsDir();
  ScopedSkinsDir(const ScopedSkinsDir&) = delete;
  ScopedSkinsDir& operator=(const ScopedSkinsDir&) = delete;
};

// The names in the folder (none when it does not exist).
std::vector<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace tessary::test
