#pragma once
// The desktop pet window ("pet", page "pet.html"), kept in line with the pet settings.
namespace tessary {

namespace platform {
class AppHandle;
}
struct Settings;

// Shows, resizes or hides the pet window to match `petEnabled`, `petSize` and `petReference`;
// never fails towards the caller.
void sync_pet_window(platform::AppHandle& app, const Settings& settings);

}  // namespace tessary
