#pragma once
// One window of the Linux application handle, as the backend's parts share it: the GTK window, its
// web view, and what the view's signal handlers keep between events.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/linux/gtk_app.h"
#include "platform/linux/window_drag.h"

namespace tessary::platform {

struct LinuxApp::Window {
  LinuxApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string start_uri;        // the page the window was created with
  std::vector<gint64> reloads;  // monotonic times of the reloads after a page process ended
  int last_x = INT32_MIN, last_y = INT32_MIN;
  WindowDrag drag;  // moving the window by dragging its page
};

}  // namespace tessary::platform
