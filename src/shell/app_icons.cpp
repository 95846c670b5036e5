/*
 * Maps an appIcon setting value to an embedded PNG and puts the decoded picture on the main window
 * and the main tray icon. icon_file_for turns the value into a file stem, app_icon_png fetches
 * those bytes from the embedded table, and apply_app_icon decodes them once for both targets.
 */
#include "shell/app_icons.h"

#include <string>
#include <utility>

#include "platform/app_handle.h"
#include "shell/main_window.h"
#include "shell/png_image.h"
#include "shell/tray.h"

namespace tessary {

// The embedded PNGs by their file names (app_icon_table.cpp, generated from assets/icons).
std::span<const std::uint8_t> embedded_app_icon(std::string_view stem);

namespace {

std::string_view icon_file_for(std::string_view app_icon) {
  static constexpr std::pair<std::string_view, std::string_view> kChoices[] = {
      {"Cubo", "app-icon-cubo"},   {"Dusk", "app-icon-dusk"},   {"Night", "app-icon-night"},
      {"Crest", "app-icon-crest"}, {"Gleam", "app-icon-gleam"}, {"Rainbow", "app-icon-rainbow"},
  };
  for (const auto& [value, file] : kChoices)
    if (app_icon == value) return file;
  return "app-icon";
}

}  // namespace

std::span<const std::uint8_t> app_icon_png(std::string_view app_icon) {
  return embedded_app_icon(icon_file_for(app_icon));
}

void apply_app_icon(platform::AppHandle& app, std::string_view app_icon) {
  const bool window = app.windows().exists(std::string(kMainWindow));
  const bool tray = find_main_tray(app);
  // With neither target present, return before any decoding.
  if (!window && !tray) return;
  // One decoding serves both.
  auto image = decode_png(app_icon_png(app_icon));
  // Bytes that do not decode leave both icons unchanged; the set_icon results are dropped in the
  // same way.
  if (!image) return;
  if (window) (void)app.windows().set_icon(std::string(kMainWindow), *image);
  if (tray) (void)app.tray().set_icon(std::string(kMainTrayId), *image);
}

}  // namespace tessary
