#pragma once
// A hook on one GTK signal for every widget of a class: the hook sees each emission before the
// widget's own handlers do.
#include <gtk/gtk.h>

namespace tessary::platform {

// Adds `hook` to `signal` of `signal_owner` for the program's life, the first time it is asked
// for; later calls with the same hook do nothing. The class `widget_class` (the owner, or a class
// that implements the owner's interface) is loaded first, so that the signal is known. Called on
// GTK's thread.
void add_emission_hook(GType widget_class, GType signal_owner, const char* signal,
                       GSignalEmissionHook hook);

}  // namespace tessary::platform
