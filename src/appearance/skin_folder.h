#pragma once
// Reading an installed skin's folder: its manifest.json and sidebar.png checked rule by rule, the
// first failing rule's message, or the skin in the asked language.
#include <filesystem>
#include <optional>
#include <string_view>

#include "appearance/skin_info.h"
#include "common/result.h"

namespace tessary {

inline constexpr std::uint64_t kManifestLimit = 65'536;

// `expected_id`: the folder's own name when listing, none for an install's work folder.
Result<SkinInfo> read_skin_folder(const std::filesystem::path& folder,
                                  std::optional<std::string_view> expected_id,
                                  std::string_view language);

}  // namespace tessary
