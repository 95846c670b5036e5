#pragma once
// The script bridge between a window's pages and the program: the pages' command messages come in
// through the window's content manager and each is answered once, on the main thread, as its
// routed reply says; events go out to the pages as scripts.
#include <optional>
#include <string>

#include "platform/linux/gtk_app_window.h"

namespace tessary::platform {

// Registers the bridge on the window's content manager (made, not yet given to a view), with the
// bootstrap script for the program's own pages when there is one.
void connect_page_bridge(LinuxApp::Window* w, const std::optional<std::string>& bootstrap);

}  // namespace tessary::platform
