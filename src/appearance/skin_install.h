#pragma once
// The last step of a skin import: the two screened files of the pack written into the work folder,
// checked there, and the folder moved into place under the skin's id.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "appearance/skin_info.h"
#include "common/result.h"

namespace tessary {

class ZipReader;

// One file accepted from a skin pack: "manifest.json" or "sidebar.png", its entry's index in the
// archive and its byte limit.
struct SkinPackEntry {
  std::string file_name;
  std::uint64_t index = 0;
  std::uint64_t limit = 0;
};

// The set of the entries' file names.
std::set<std::string> check_distinct_skin_files(const std::vector<SkinPackEntry>& entries);

// Reads each entry again (never more than its limit), writes it as a new file in `work`, checks the
// folder, refuses an id already installed, renames `work` to <skins>/<id> without ever replacing
// what stands there, and reads it there again. The caller removes `work` on failure.
Result<SkinInfo> install_skin_files(const std::vector<SkinPackEntry>& entries,
                                    const ZipReader& archive, const std::filesystem::path& work,
                                    std::string_view language, const std::filesystem::path& skins);

}  // namespace tessary
