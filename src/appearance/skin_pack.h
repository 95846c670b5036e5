#pragma once
// Screening a skin pack's entries before anything is written: entry count, safe names, no links,
// exactly manifest.json and sidebar.png within their limits, one consistent wrapping folder.
#include <vector>

#include "appearance/skin_install.h"
#include "common/result.h"

namespace tessary {

class ZipReader;

inline constexpr std::uint64_t kSkinPackLimit = 8'388'608;
inline constexpr std::uint64_t kSkinContentLimit = 6'291'456;

// The two accepted files, or the first refusal's message.
Result<std::vector<SkinPackEntry>> screen_skin_pack(const ZipReader& archive);

}  // namespace tessary
