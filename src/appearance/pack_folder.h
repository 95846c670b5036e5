#pragma once
// A folder of installed packs (the skins folder, the pets folder): where it is, the packs it lists,
// a pack's files read out of its ZIP archive, the work folder a pack is installed through and moved
// into place from, and the removal of one pack's folder. Each kind keeps its own checks, records
// and texts; nothing here is kept in memory between calls.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/result.h"

namespace tessary {

class ZipReader;

// One kind of pack folder.
struct PackFolder {
  std::string_view env_var;      // names the folder itself when set
  std::string_view folder_name;  // its name under the app data folder
  bool (*is_valid_id)(std::string_view id);
};

// `env_var` as set; else <recorded app data folder>/<folder_name>; else
// $APPDATA/Tessary/<folder_name>; "找不到 APPDATA" when none applies. Never created here.
Result<std::filesystem::path> pack_folder_path(const PackFolder& kind);

// The folder's path as text, names that are not valid UTF-8 mended (not created).
Result<std::string> pack_folder_text(const PackFolder& kind);

// In listing order, the names of the folder's entries that are valid UTF-8 and valid ids and are
// folders themselves (not links). A folder that cannot be listed has none; a listing that fails
// part way ends there.
std::vector<std::string> pack_folder_ids(const std::filesystem::path& folder,
                                         bool (*is_valid_id)(std::string_view id));

// The packs of the kind's folder that `read` (folder, id) gives (an optional-like result; the ones
// it refuses are left out), stably sorted by the bytes of their `name`. Problems with the folder
// only shorten the list.
template <class Info, class Read>
std::vector<Info> read_pack_folder(const PackFolder& kind, Read&& read, std::string Info::*name) {
  std::vector<Info> packs;
  auto folder = pack_folder_path(kind);
  if (!folder) return packs;
  for (const std::string& id : pack_folder_ids(*folder, kind.is_valid_id)) {
    if (auto pack = read(*folder, id)) packs.push_back(std::move(*pack));
  }
  std::ranges::stable_sort(packs, {}, name);
  return packs;
}

// The texts a kind's import gives when the chosen file is no pack it can open.
struct PackFileTexts {
  std::string_view not_a_pack;  // missing, or not a ZIP archive
  std::string_view too_large;   // not a regular file, or above the limit
  std::string_view unreadable;  // cannot be opened for reading
};

// The ZIP archive at `path` (links followed), a regular file of at most `limit` bytes.
Result<ZipReader> open_pack_file(const std::filesystem::path& path, std::uint64_t limit,
                                 const PackFileTexts& texts);

// The texts of reading one file out of a pack.
struct PackEntryTexts {
  std::string_view unreadable;
  std::string_view too_large;
};

// The entry's whole content with its CRC-32 checked. At most `limit` + 1 bytes are ever inflated,
// whatever size the entry declares: `too_large` past the limit.
Result<std::string> read_pack_entry(const ZipReader& archive, std::uint64_t index,
                                    std::uint64_t limit, const PackEntryTexts& texts);

// Creates the folder and any missing parents (an existing one is fine); "{failure}：{cause}".
Result<void> create_pack_folder(const std::filesystem::path& folder, std::string_view failure);

// The 32 lower-case hexadecimal digits of a UUID, without its hyphens.
std::string install_folder_suffix(std::string_view uuid);

// "无法创建临时目录：{cause}" for a failed creation of the work folder.
Result<void> temp_dir_error(const std::error_code& creation);

// A new empty work folder <folder>/.install-<32 hexadecimal digits of a random UUID>; the folder
// lists never show it, as its name begins with ".".
Result<std::filesystem::path> make_work_folder(const std::filesystem::path& folder);

// Removes the work folder with everything in it, links removed and not followed; a failure is
// ignored.
void remove_work_folder(const std::filesystem::path& work);

// Runs `install` (work folder) -> Result in a new work folder of `folder`, and removes the work
// folder when it fails.
template <class Install>
auto install_through_work_folder(const std::filesystem::path& folder, Install&& install)
    -> decltype(install(std::filesystem::path())) {
  auto work = make_work_folder(folder);
  if (!work) return fail(std::move(work.error()));
  auto installed = install(*work);
  if (!installed) remove_work_folder(*work);
  return installed;
}

// Writes `bytes` as a new file (never over an existing one); `unwritable` on failure.
Result<void> write_pack_file(const std::filesystem::path& path, std::string_view bytes,
                             std::string_view unwritable);

// Renames the work folder to `target` in one step that never replaces what stands there: `taken`
// when anything already stands at the target (a broken link included), "{failure}：{cause}" when
// the rename fails.
Result<void> move_into_place(const std::filesystem::path& work, const std::filesystem::path& target,
                             std::string_view taken, std::string_view failure);

// Removes <folder>/<id> with everything in it, links removed and not followed. `gone` when that
// path is a link or no folder; "{failure}：{cause}" when the removal fails (a partly removed folder
// stays so). The caller has checked the id.
Result<void> remove_pack(const PackFolder& kind, std::string_view id, std::string_view gone,
                         std::string_view failure);

}  // namespace tessary
