#pragma once
// The skin commands the pages call: the list, import, removal and artwork of skins, and where the
// skins folder is. They run on the main thread and keep nothing in memory between calls.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_spec.h"
#include "appearance/skin_info.h"
#include "common/result.h"

namespace tessary {

// The built-in skins, then the installed skins that pass every check, sorted by the bytes of their
// names (stable). Problems with the skins folder only shorten the list.
std::vector<SkinInfo> list_skins(std::string_view language);
std::string skin_list_json(const std::vector<SkinInfo>& skins);

// Screens the pack at `path`, then installs it into the skins folder; the first refusal's message.
// A refused pack leaves no trace but, at most, the created skins folder.
Result<SkinInfo> import_skin(const std::filesystem::path& path, std::string_view language);

// Removes an installed skin's folder without following links.
Result<void> delete_skin(std::string_view id);

// "data:image/png;base64,..." of an installed skin's sidebar.png; none for a built-in or invalid
// id and for a picture that cannot be read or is too large.
Result<std::optional<std::string>> skin_artwork(std::string_view id);

// The skins folder's path as text (not created).
Result<std::string> skins_directory();

std::span<const CommandSpec> appearance_commands();

}  // namespace tessary
