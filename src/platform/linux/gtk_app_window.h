#pragma once
// One window of the Linux application handle, as the backend's parts share it: the GTK window, its
// web view, and what the view's signal handlers keep between events.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/linux/gtk_app.h"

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
  // The window's last button press, and whether its button is still down as far as the events
  // seen tell.
  struct Press {
    guint button = 0;
    guint32 time = 0;
    int x_root = 0, y_root = 0;
    int window_x = 0, window_y = 0;  // where the window was then
    bool down = false;
    // The system's move began during this press: until the next press the window is the system's
    // to move, and the page's own steps are refused.
    bool system_moved = false;
  } press;
  // Idle; Armed: start_dragging came during the press, the system's move starts once the pointer
  // leaves the press point; Moving: the system moves the window and has taken the press's release.
  enum class Move { Idle, Armed, Moving } move = Move::Idle;
};

}  // namespace tessary::platform
