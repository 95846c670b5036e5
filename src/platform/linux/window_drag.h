#pragma once
// Moving a window by dragging its page: the view's presses, motion, releases and entries pass
// through here first, so that `start` starts the system's move from the press that began it once
// the pointer leaves the press point (a click stays a click), and the release the system's move
// takes is handed back to the view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/result.h"

namespace tessary::platform {

// The drag of one window's page, from the window's last press to the end of the system's move.
class WindowDrag {
 public:
  WindowDrag() = default;
  WindowDrag(const WindowDrag&) = delete;
  WindowDrag& operator=(const WindowDrag&) = delete;

  // Watches `view`, the page of `window`, for the drag; both outlive this object's use.
  void watch(GtkWindow* window, WebKitWebView* view);
  // Arms the drag for the window's last press (what `start_dragging` asks).
  Result<void> start();
  // The system's move began during the window's last press: until the next press the window is
  // the system's to move, and the page's own steps are refused.
  bool system_moved() const { return press_.system_moved; }

 private:
  // The window's last button press, and whether its button is still down as far as the events
  // seen tell.
  struct Press {
    guint button = 0;
    guint32 time = 0;
    int x_root = 0, y_root = 0;
    int window_x = 0, window_y = 0;  // where the window was then
    bool down = false;
    bool system_moved = false;
  };
  // Idle; Armed: `start` came during the press, the system's move starts once the pointer leaves
  // the press point; Moving: the system moves the window and has taken the press's release.
  enum class Move { Idle, Armed, Moving };

  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data);
  static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data);
  static gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data);
  void hand_back_release(GdkWindow* where, GdkDevice* device, guint32 time, double x, double y,
                         double x_root, double y_root);
  void window_origin(int& x, int& y) const;

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Press press_;
  Move move_ = Move::Idle;
};

}  // namespace tessary::platform
