#pragma once
// Skin ids: which texts name a skin folder, and the three reserved for the built-in skins.
#include <array>
#include <string_view>

namespace tessary {

inline constexpr std::array<std::string_view, 3> kBuiltinSkinIds{
    "tessary.classic", "tessary.midnight", "tessary.paper"};

const std::array<std::string_view, 3>& builtin_skin_ids();
bool is_builtin_skin_id(std::string_view id);

// 3 to 64 bytes: a-z or 0-9 first, then a-z, 0-9, "-", "." or "_" (reserved ids included).
bool is_valid_skin_id(std::string_view id);

}  // namespace tessary
