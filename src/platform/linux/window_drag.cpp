#include "platform/linux/window_drag.h"

namespace tessary::platform {
namespace {

// The modifier bit of a held pointer button; 0 for buttons that have none.
guint button_mask(guint button) {
  return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0;
}

}  // namespace

void WindowDrag::watch(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(view, "enter-notify-event", G_CALLBACK(on_enter), this);
}

// The system's move took the release of the press that began it, so the view still holds that
// button down (and would take the next press for a second button of the same press). It gets the
// release now, where the pointer is: its page ends the press, as a drag, since the window moved.
void WindowDrag::hand_back_release(GdkWindow* where, GdkDevice* device, guint32 time, double x,
                                   double y, double x_root, double y_root) {
  move_ = Move::Idle;
  if (!where) return;
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.window = GDK_WINDOW(g_object_ref(where));
  release->button.send_event = TRUE;
  release->button.time = time;
  release->button.x = x;
  release->button.y = y;
  release->button.x_root = x_root;
  release->button.y_root = y_root;
  release->button.state = button_mask(press_.button);
  release->button.button = press_.button;
  if (device) gdk_event_set_device(release, device);
  gtk_widget_event(GTK_WIDGET(view_), release);
  gdk_event_free(release);
}

// The window's place on the screen, as the system's move takes it.
void WindowDrag::window_origin(int& x, int& y) const {
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_))) {
    gdk_window_get_origin(surface, &x, &y);
  }
}

// The view's presses, releases, motion and entries pass through here first (the view itself takes
// them after): `start` needs the press that began it, and starts the system's move only once the
// pointer leaves the press point, so that a click stays a click and its release reaches the page.
gboolean WindowDrag::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* d = static_cast<WindowDrag*>(data);
  if (d->move_ == Move::Moving) {
    d->hand_back_release(event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                         event->time, event->x, event->y, event->x_root, event->y_root);
  }
  d->move_ = Move::Idle;
  if (event->type == GDK_BUTTON_PRESS) {
    d->press_ = {event->button, event->time, static_cast<int>(event->x_root),
                 static_cast<int>(event->y_root)};
    d->window_origin(d->press_.window_x, d->press_.window_y);
    d->press_.down = true;
  }
  return FALSE;
}

gboolean WindowDrag::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* d = static_cast<WindowDrag*>(data);
  if (event->button == d->press_.button) {
    d->press_.down = false;
    if (d->move_ == Move::Armed) d->move_ = Move::Idle;
  }
  return FALSE;
}

gboolean WindowDrag::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* d = static_cast<WindowDrag*>(data);
  if (d->move_ == Move::Idle) return FALSE;
  const bool held = (event->state & button_mask(d->press_.button)) != 0;
  if (d->move_ == Move::Moving) {
    if (!held) {
      d->hand_back_release(event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                           event->time, event->x, event->y, event->x_root, event->y_root);
    }
    return FALSE;
  }
  if (!held) {
    d->move_ = Move::Idle;
    d->press_.down = false;
    return FALSE;
  }
  // The page sees none of the pointer's way while the system's move is pending.
  if (!gtk_drag_check_threshold(widget, d->press_.x_root, d->press_.y_root,
                                static_cast<int>(event->x_root), static_cast<int>(event->y_root))) {
    return TRUE;
  }
  d->move_ = Move::Moving;
  d->press_.system_moved = true;
  // The system's move keeps the window where the press point, moved as the window has moved since
  // the press, is from the pointer. The page moves the window itself (its fallback drag) when the
  // system's move is late to start, as on a busy machine; the move goes on from there, so that the
  // way the page moved it is not added twice, and a step of the page's that comes after is
  // refused (set_position).
  int x = 0, y = 0;
  d->window_origin(x, y);
  gtk_window_begin_move_drag(d->window_, static_cast<gint>(d->press_.button),
                             d->press_.x_root + x - d->press_.window_x,
                             d->press_.y_root + y - d->press_.window_y, d->press_.time);
  return TRUE;
}

// The pointer comes back to the view when the system's move lets it go.
gboolean WindowDrag::on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* d = static_cast<WindowDrag*>(data);
  if (d->move_ == Move::Moving && (event->state & button_mask(d->press_.button)) == 0) {
    d->hand_back_release(event->window, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
                         event->time, event->x, event->y, event->x_root, event->y_root);
  }
  return FALSE;
}

// The move starts only while the button of the window's last press is down (a click that has
// ended already, or a press the main loop saw end while the page was busy, moves nothing), and
// from that press's place and time.
Result<void> WindowDrag::start() {
  if (move_ == Move::Moving) return {};
  move_ = Move::Idle;
  if (!press_.down) return {};
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!surface || !pointer) return fail("no pointer to drag with");
  // The pointer's state now, not as the events seen so far tell.
  GdkModifierType state{};
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &state);
  if ((state & button_mask(press_.button)) == 0) {
    press_.down = false;
    return {};
  }
  move_ = Move::Armed;
  return {};
}

}  // namespace tessary::platform
