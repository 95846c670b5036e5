#include "shell/pet_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "appearance/pet_config.h"
#include "platform/app_handle.h"
#include "settings/settings.h"
#include "shell/pet_position.h"
#include "shell/pet_window_geometry.h"

namespace tessary {
namespace {

// The saved place, else the primary monitor's corner, else none (the window system places it).
std::optional<LogicalPoint> initial_position(platform::AppHandle& app, PetWindowSize size) {
  if (auto dir = app.paths().app_data_dir()) {
    if (auto saved = read_saved_position(*dir)) return LogicalPoint{saved->x, saved->y};
  }
  auto monitor = app.windows().primary_monitor();
  if (!monitor) return std::nullopt;
  return pet_corner_position(*monitor, size);
}

// Window positions are whole pixels; a saved place far off every screen is kept as far as an int
// reaches.
int whole_pixels(double value) {
  constexpr double kLimit = 1 << 30;
  return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

platform::WindowSpec pet_window_spec(PetWindowSize size, std::optional<LogicalPoint> at) {
  platform::WindowSpec spec;
  spec.label = std::string(kPetWindow);
  spec.page = "pet.html";
  spec.title = "Tessary Pet";
  spec.width = static_cast<int>(size.width);
  spec.height = static_cast<int>(size.height);
  spec.resizable = false;
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.on_all_workspaces = true;
  spec.skip_taskbar = true;
  spec.skip_pager = true;
  // The animation redraws the window every 150 ms; through the compositor each frame costs about
  // twice the processor time.
  spec.software_rendering = true;
  spec.visible = true;
  if (at) {
    spec.x = whole_pixels(at->x);
    spec.y = whole_pixels(at->y);
  }
  return spec;
}

}  // namespace

void sync_pet_window(platform::AppHandle& app, const Settings& settings) {
  const PetInfo pet = selected_pet_info(settings.petReference);
  const PetWindowSize size =
      pet_window_size(pet_size_px(settings.petSize), pet.frameWidth, pet.frameHeight);
  platform::Windows& windows = app.windows();
  const std::string label(kPetWindow);
  const bool exists = windows.exists(label);

  if (!settings.petEnabled) {
    if (exists) (void)windows.hide(label);
    return;
  }
  if (exists) {
    (void)windows.set_size(label, static_cast<int>(size.width), static_cast<int>(size.height));
    (void)windows.set_always_on_top(label, true);
    (void)windows.set_on_all_workspaces(label, true);
    (void)windows.show(label);
    app.events().emit_to(kPetWindow, kPetConfigChanged, Json());
    return;
  }
  auto created = windows.create(pet_window_spec(size, initial_position(app, size)));
  if (!created) {
    const std::string line = with_cause("无法创建桌面宠物窗口", created.error()) + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace tessary
