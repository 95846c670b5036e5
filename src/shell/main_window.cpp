/*
 * Raises the main window and quits the event loop, the two actions shared by the tray and the
 * pages.
 */
#include "shell/main_window.h"

#include <string>

#include "platform/app_handle.h"

namespace tessary {

void show_main_window(platform::AppHandle& app) {
  const std::string label(kMainWindow);
  // Without a main window, return without touching any window.
  if (!app.windows().exists(label)) return;
  (void)app.windows().unminimize(label);
  (void)app.windows().show(label);
  (void)app.windows().focus(label);
}

void quit_application(platform::AppHandle& app) {
  app.main_loop().exit(0);
}

}  // namespace tessary
