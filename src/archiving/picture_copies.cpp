#include "archiving/picture_copies.h"

#include <fmt/format.h>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "common/unicode_text.h"
#include "export/slugify.h"
#include "platform/file_system.h"

namespace tessary {
namespace {

using platform::FileSystem;
using platform::OpenFile;

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// Names tried for one copy ("-2" ... up to this) before it is given up.
constexpr std::uint32_t kMaxVariants = 10'000;

// The text after the last "." of the file name; "jpg" when there is none (or only a leading one)
// or it is not UTF-8.
std::string copy_extension(const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "jpg";
  std::string extension = name.substr(dot + 1);
  return is_valid_utf8(extension) ? extension : "jpg";
}

// The first free one of "<base>.<ext>", "<base>-2.<ext>", "<base>-3.<ext>" ..., created.
std::optional<OpenFile> create_free_target(const std::filesystem::path& folder,
                                           const std::string& base, const std::string& extension) {
  for (std::uint32_t variant = 1; variant <= kMaxVariants; ++variant) {
    const std::string name = variant == 1 ? fmt::format("{}.{}", base, extension)
                                          : fmt::format("{}-{}.{}", base, variant, extension);
    auto created = platform::file_system().create_new(folder / name);
    if (created) return std::move(*created);
    if (created.error().code != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool copy_bytes(FileSystem& files, const OpenFile& source, const OpenFile& target) {
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t offset = 0;;) {
    auto read = files.read_at(source, buffer.data(), buffer.size(), offset);
    if (!read) return false;
    if (*read == 0) return true;
    if (!platform::write_all(files, target, std::string_view(buffer.data(), *read))) return false;
    offset += *read;
  }
}

// Copies the source into a new file named from `base`; a copy that fails leaves no file.
void copy_to_new_file(FileSystem& files, const std::filesystem::path& source_path,
                      const std::filesystem::path& folder, const std::string& base,
                      const std::string& extension) {
  auto source = files.open_for_reading(source_path);
  if (!source || !*source) return;
  platform::CloseOnExit close_source(files, **source);
  auto target = create_free_target(folder, base, extension);
  if (!target) return;
  bool copied = copy_bytes(files, **source, *target);
  copied = files.close(*target).has_value() && copied;
  if (!copied) (void)files.remove(target->path);
}

}  // namespace

void copy_item_images(const Item& item, const std::filesystem::path& library_dir,
                      const std::filesystem::path& picture_dir) {
  std::error_code ignored;
  std::filesystem::create_directories(picture_dir, ignored);
  const std::string slug = slugify(item.title);
  FileSystem& files = platform::file_system();
  std::uint32_t number = 0;
  for (const Asset& asset : item.assets) {
    if (asset.kind == AssetKind::Video) continue;
    if (number < std::numeric_limits<std::uint32_t>::max()) ++number;
    copy_to_new_file(files, library_dir / asset.file, picture_dir,
                     fmt::format("{}-{:02}", slug, number), copy_extension(asset.file));
  }
}

}  // namespace tessary
