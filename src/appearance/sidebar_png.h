#pragma once
// The sidebar picture of a skin: a 512 × 768, 8-bit RGBA, non-interlaced PNG, judged from its
// header and chunk layout alone (no CRC, no decoding).
#include <string_view>

#include "common/result.h"

namespace tessary {

inline constexpr std::string_view kSidebarPngError =
    "sidebar.png 必须是 512×768、8 位 RGBA 透明 PNG。";
inline constexpr std::size_t kSidebarPngLimit = 4'194'304;

Result<void> check_sidebar_png(std::string_view bytes);

}  // namespace tessary
