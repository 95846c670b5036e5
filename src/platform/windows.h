#pragma once
// Windows that hold one web view each, named by label ("main", "pet"). Every call is made on the
// main thread; a window that does not exist makes an operation fail with a text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tessary::platform {

struct WindowSpec {
  std::string label;
  std::string page;  // path in the asset table, e.g. "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  std::optional<int> x, y;
  // Shown on every workspace, and left out of pagers along with the taskbar.
  bool on_all_workspaces = false;
  bool skip_pager = false;
  // Drawn without accelerated compositing: for a small window that changes all the time, where
  // handing each frame to the compositor costs more than drawing it.
  bool software_rendering = false;
};

// A monitor's full rectangle (not its work area) in physical pixels, and its scale factor.
struct Monitor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  double scale = 1.0;
  bool primary = false;  // the system's primary monitor
};

// The monitor that holds the screen point (0, 0), else the system's primary one; none when the
// list has neither.
inline std::optional<Monitor> primary_monitor_of(const std::vector<Monitor>& monitors) {
  for (const Monitor& m : monitors) {
    if (m.x <= 0 && m.y <= 0 && 0 < static_cast<std::int64_t>(m.x) + m.width &&
        0 < static_cast<std::int64_t>(m.y) + m.height) {
      return m;
    }
  }
  for (const Monitor& m : monitors)
    if (m.primary) return m;
  return std::nullopt;
}

struct Position {
  int x = 0;
  int y = 0;
};

// An RGBA picture, rows top to bottom, 4 bytes a pixel.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

enum class Theme { System, Light, Dark };

class Windows {
 public:
  virtual ~Windows() = default;
  virtual Result<void> create(const WindowSpec& spec) = 0;
  virtual bool exists(const std::string& label) const = 0;
  virtual Result<void> show(const std::string& label) = 0;
  virtual Result<void> hide(const std::string& label) = 0;
  virtual Result<void> unminimize(const std::string& label) = 0;
  virtual Result<void> focus(const std::string& label) = 0;
  virtual Result<void> close(const std::string& label) = 0;
  virtual Result<void> set_size(const std::string& label, int width, int height) = 0;
  virtual Result<void> set_position(const std::string& label, Position p) = 0;
  virtual Result<Position> outer_position(const std::string& label) const = 0;
  virtual Result<void> set_theme(const std::string& label, Theme theme) = 0;
  virtual Result<void> start_dragging(const std::string& label) = 0;
  virtual Result<void> toggle_maximize(const std::string& label) = 0;
  virtual Result<void> set_always_on_top(const std::string& label, bool on) = 0;
  virtual Result<void> set_on_all_workspaces(const std::string& label, bool on) = 0;
  virtual Result<void> set_icon(const std::string& label, const RgbaImage& icon) = 0;
  // The primary monitor as `primary_monitor_of` picks it; fails when there is none.
  virtual Result<Monitor> primary_monitor() const = 0;
};

}  // namespace tessary::platform
