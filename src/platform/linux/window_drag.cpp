#include "platform/linux/window_drag.h"

namespace tessary::platform {
namespace {

// The modifier bit of a held pointer button; 0 for buttons that have none.
guint button_mask(guint button) {
  return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0;
}

// The system's move took the release of the press that began it, so the view still holds that
// button down (and would take the next press for a second button of the same press). It gets the
// release now, where the pointer is: its page ends the press, as a drag, since the window moved.
void hand_back_release(LinuxApp::Window* w, GdkWindow* where, GdkDevice* device, guint32 time,
                       double x, double y, double x_root, double y_root) {
  w->move = LinuxApp::Window::Move::Idle;
  if (!where) return;
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.window = GDK_WINDOW(g_object_ref(where));
  release->button.send_event = TRUE;
  release->button.time = time;
  release->button.x = x;
  release->button.y = y;
  release->button.x_root = x_root;
  release->button.y_root = y_root;
  release->button.state = button_mask(w->press.button);
  release->button.button = w->press.button;
  if (device) gdk_event_set_device(release, device);
  gtk_widget_event(GTK_WIDGET(w->view), release);
  gdk_event_free(release);
}

// The window's place on the screen, as the system's move takes it.
void window_origin(LinuxApp::Window* w, int& x, int& y) {
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w->window))) {
    gdk_window_get_origin(surface, &x, &y);
  }
}

// The view's presses, releases, motion and entries pass through here first (the view itself takes
// them after): start_dragging needs the press that began it, and starts the system's move only once
// the pointer leaves the press point, so that a click stays a click and its release reaches the
// page.
gboolean on_view_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Moving) {
    hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                      event->time, event->x, event->y, event->x_root, event->y_root);
  }
  w->move = LinuxApp::Window::Move::Idle;
  if (event->type == GDK_BUTTON_PRESS) {
    w->press = {event->button, event->time, static_cast<int>(event->x_root),
                static_cast<int>(event->y_root)};
    window_origin(w, w->press.window_x, w->press.window_y);
    w->press.down = true;
  }
  return FALSE;
}

gboolean on_view_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (event->button == w->press.button) {
    w->press.down = false;
    if (w->move == LinuxApp::Window::Move::Armed) w->move = LinuxApp::Window::Move::Idle;
  }
  return FALSE;
}

gboolean on_view_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Idle) return FALSE;
  const bool held = (event->state & button_mask(w->press.button)) != 0;
  if (w->move == LinuxApp::Window::Move::Moving) {
    if (!held) {
      hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                        event->time, event->x, event->y, event->x_root, event->y_root);
    }
    return FALSE;
  }
  if (!held) {
    w->move = LinuxApp::Window::Move::Idle;
    w->press.down = false;
    return FALSE;
  }
  // The page sees none of the pointer's way while the system's move is pending.
  if (!gtk_drag_check_threshold(widget, w->press.x_root, w->press.y_root,
                                static_cast<int>(event->x_root), static_cast<int>(event->y_root))) {
    return TRUE;
  }
  w->move = LinuxApp::Window::Move::Moving;
  w->press.system_moved = true;
  // The system's move keeps the window where the press point, moved as the window has moved since
  // the press, is from the pointer. The page moves the window itself (its fallback drag) when the
  // system's move is late to start, as on a busy machine; the move goes on from there, so that the
  // way the page moved it is not added twice, and a step of the page's that comes after is
  // refused (set_position).
  int x = 0, y = 0;
  window_origin(w, x, y);
  gtk_window_begin_move_drag(w->window, static_cast<gint>(w->press.button),
                             w->press.x_root + x - w->press.window_x,
                             w->press.y_root + y - w->press.window_y, w->press.time);
  return TRUE;
}

// The pointer comes back to the view when the system's move lets it go.
gboolean on_view_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* w = static_cast<LinuxApp::Window*>(data);
  if (w->move == LinuxApp::Window::Move::Moving &&
      (event->state & button_mask(w->press.button)) == 0) {
    hand_back_release(w, event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                      event->time, event->x, event->y, event->x_root, event->y_root);
  }
  return FALSE;
}

}  // namespace

void connect_window_drag(LinuxApp::Window* w) {
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_view_button_press), w);
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(on_view_button_release), w);
  g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(on_view_motion), w);
  g_signal_connect(w->view, "enter-notify-event", G_CALLBACK(on_view_enter), w);
}

// The move starts only while the button of the window's last press is down (a click that has
// ended already, or a press the main loop saw end while the page was busy, moves nothing), and
// from that press's place and time.
Result<void> LinuxApp::start_dragging(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  if (w->move == Window::Move::Moving) return {};
  w->move = Window::Move::Idle;
  if (!w->press.down) return {};
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w->window));
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w->window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!surface || !pointer) return fail("no pointer to drag with");
  // The pointer's state now, not as the events seen so far tell.
  GdkModifierType state{};
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &state);
  if ((state & button_mask(w->press.button)) == 0) {
    w->press.down = false;
    return {};
  }
  w->move = Window::Move::Armed;
  return {};
}

}  // namespace tessary::platform
