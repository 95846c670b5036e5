#pragma once
// Moving a window by dragging its page: the view's presses, motion, releases and entries pass
// through here first, so that `start_dragging` starts the system's move from the press that began
// it once the pointer leaves the press point (a click stays a click), and the release the system's
// move takes is handed back to the view.
#include "platform/linux/gtk_app_window.h"

namespace tessary::platform {

// Watches the window's view for the drag; `LinuxApp::start_dragging` arms it.
void connect_window_drag(LinuxApp::Window* w);

}  // namespace tessary::platform
