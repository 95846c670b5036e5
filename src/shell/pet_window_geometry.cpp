/*
 * Sizes the pet window from the chosen height and the pet's frame proportions, and places it by
 * default near a monitor's lower-right corner.
 */
#include "shell/pet_window_geometry.h"

#include <algorithm>

namespace tessary {

namespace {
constexpr std::uint32_t kMinWidth = 64;
constexpr double kRightMargin = 32;
constexpr double kBottomMargin = 96;
}  // namespace

PetWindowSize pet_window_size(std::uint32_t height, std::uint32_t frame_width,
                              std::uint32_t frame_height) {
  // A zero frame height divides by 1; height 100 with 40×100 frames gives width 40, which is
  // raised to 64.
  const std::uint32_t divisor = frame_height == 0 ? 1 : frame_height;
  const std::uint32_t width = height * frame_width / divisor;
  return {std::max(width, kMinWidth), height};
}

LogicalPoint pet_corner_position(const platform::Monitor& monitor, PetWindowSize size) {
  const double scale = std::max(monitor.scale, 1.0);
  // For example, width 3840 at x 0 with scale 2 gives a right edge of 1920, so a 96-wide window
  // sits at x 1792.
  const double right = (static_cast<double>(monitor.x) + monitor.width) / scale;
  const double bottom = (static_cast<double>(monitor.y) + monitor.height) / scale;
  return {std::max(right - size.width - kRightMargin, 0.0),
          std::max(bottom - size.height - kBottomMargin, 0.0)};
}

}  // namespace tessary
