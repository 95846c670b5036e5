#pragma once
// The desktop pet window ("pet", page "pet.html"), kept in line with the pet settings.
#include <string_view>

namespace tessary {

namespace platform {
class AppHandle;
}
struct Settings;

inline constexpr std::string_view kPetWindow = "pet";
inline constexpr std::string_view kPetConfigChanged = "pet-config-changed";

// Shows, resizes or hides the pet window to match `petEnabled`, `petSize` and `petReference`;
// never fails towards the caller. A window that exists is shown again in place and told to read
// its configuration again; a new one goes to its saved place or the primary monitor's corner, and
// a failure to build it is one line on standard error.
void sync_pet_window(platform::AppHandle& app, const Settings& settings);

}  // namespace tessary
