#pragma once
// Pet ids (the names of installed pet folders) and pet references ("builtin:…", "local:…").
#include <optional>
#include <string_view>

namespace tessary {

inline constexpr std::string_view kBuiltinPetId = "tessary-honey-bee";

// 1 to 128 bytes; not beginning with "." (so never "." or ".." or a work folder); no "/", "\",
// NUL or control character (below U+0020, U+007F to U+009F).
bool is_valid_pet_id(std::string_view id);

// The id of a "local:" reference when it is a valid pet id; none for any other text.
std::optional<std::string_view> local_pet_id(std::string_view reference);

}  // namespace tessary
