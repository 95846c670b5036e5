#include "platform/linux/window_placement.h"

#include <gdk/gdkx.h>

namespace tessary::platform {
namespace {

// Marks a window the user cannot resize.
constexpr char kFixedSize[] = "tessary-fixed-size";
// On a placed window's child: the id of the handler that gives the window back to the window
// manager when the child maps.
constexpr char kPlacedUntilMapped[] = "tessary-placed-until-mapped";

}  // namespace

bool on_x11(GtkWidget* widget) {
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
}

// GTK creates a toplevel's X window at 0,0 and asks the window manager for its place when it maps
// it. Some window managers take that place from where the X window stands when it asks to be mapped
// and ignore the request's (weston's under XWayland: its shell then picks a place of its own). So
// the X window is put there before it is first mapped, out of the window manager's hands: an
// override-redirect window moves without asking, and a window manager never sees the flag of a
// window not mapped. It stays out of them while GTK shows the window and sends its size and place,
// until the window maps its child, just before itself: weston answers a configure request of a
// window not yet mapped by moving it to its frame's corner, and an answer that reached the X server
// before the map request would open the window there.
void place_before_mapping(GtkWindow* window, int x, int y) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  GdkWindow* surface = gtk_widget_get_window(widget);
  gdk_window_set_override_redirect(surface, TRUE);
  gdk_window_move(surface, x, y);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (!child) {
    gdk_window_set_override_redirect(surface, FALSE);
    return;
  }
  const gulong handler = g_signal_connect_object(
      child, "map", G_CALLBACK(+[](GtkWidget* mapped, gpointer toplevel) {
        gdk_window_set_override_redirect(gtk_widget_get_window(GTK_WIDGET(toplevel)), FALSE);
        const auto id = static_cast<gulong>(
            GPOINTER_TO_SIZE(g_object_steal_data(G_OBJECT(mapped), kPlacedUntilMapped)));
        if (id) g_signal_handler_disconnect(mapped, id);
      }),
      window, GConnectFlags(0));
  g_object_set_data(G_OBJECT(child), kPlacedUntilMapped, GSIZE_TO_POINTER(handler));
}

// A window the user cannot resize has the same minimum and maximum size, so that the program can
// still make it larger or smaller: GTK never shrinks a window made not resizable below its
// content's natural size, which a web view keeps at the largest it has been.
void fix_window_size(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  g_object_set_data(G_OBJECT(window), kFixedSize, GINT_TO_POINTER(1));
  gtk_window_resize(window, width, height);
}

// GTK places windows in logical pixels; the pages see positions in physical ones.
Position physical_position(GtkWindow* window) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  Position p;
  gtk_window_get_position(window, &p.x, &p.y);
  return {p.x * scale, p.y * scale};
}

bool has_fixed_size(GtkWindow* window) {
  return g_object_get_data(G_OBJECT(window), kFixedSize) != nullptr;
}

}  // namespace tessary::platform
