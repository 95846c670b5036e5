#pragma once
// The pet window's size in logical pixels and its default place in the primary monitor's corner.
#include <cstdint>

#include "platform/windows.h"

namespace tessary {

struct PetWindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct LogicalPoint {
  double x = 0;
  double y = 0;
};

// `height` high and as wide as the pet's frames are in proportion (rounded down, at least 64).
PetWindowSize pet_window_size(std::uint32_t height, std::uint32_t frame_width,
                              std::uint32_t frame_height);

// 32 logical pixels left of the monitor's right edge and 96 above its bottom edge (clear of a
// taskbar), never negative; scale factors below 1 count as 1.
LogicalPoint pet_corner_position(const platform::Monitor& monitor, PetWindowSize size);

}  // namespace tessary
