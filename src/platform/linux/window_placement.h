#pragma once
// Where windows stand and how large they are: positions in the pages' physical pixels, X11
// placement before the first mapping, and windows the user cannot resize that the program still
// can.
#include <gtk/gtk.h>

#include "platform/windows.h"

namespace tessary::platform {

// Whether the widget is on an X11 display (placing windows and keeping them above need one).
bool on_x11(GtkWidget* widget);

// The window's position in physical pixels.
Position physical_position(GtkWindow* window);

// Puts the X window at x, y before it is first mapped, where the window manager takes its place
// from, and keeps it from asking the window manager for a place until it is shown (its child
// maps).
void place_before_mapping(GtkWindow* window, int x, int y);

// Gives a window the user cannot resize the size width x height.
void fix_window_size(GtkWindow* window, int width, int height);
// Whether fix_window_size made the window's size.
bool has_fixed_size(GtkWindow* window);

}  // namespace tessary::platform
