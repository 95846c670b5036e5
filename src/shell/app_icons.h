#pragma once
// The application icons: seven pictures of the mascot on differently coloured squares, chosen by
// the `appIcon` setting and shown on the main window and the tray icon.
#include <cstdint>
#include <span>
#include <string_view>

namespace tessary {

namespace platform {
class AppHandle;
}

// The 512 × 512 RGBA PNG for an `appIcon` value: "Cubo", "Dusk", "Night", "Crest", "Gleam" and
// "Rainbow" by their exact names, the product icon for any other value.
std::span<const std::uint8_t> app_icon_png(std::string_view app_icon);

// Puts the value's icon on the main window and on the tray icon, where they exist; every failure
// leaves the old icon in place.
void apply_app_icon(platform::AppHandle& app, std::string_view app_icon);

}  // namespace tessary
