/*
 * Installs a GTK signal emission hook at most once per process.
 */
#include "platform/linux/gtk_emission_hook.h"

#include <set>

namespace tessary::platform {

void add_emission_hook(GType widget_class, GType signal_owner, const char* signal,
                       GSignalEmissionHook hook) {
  // Keyed by the hook function alone, so the same hook asked for on a second signal is not added.
  static std::set<GSignalEmissionHook> added;
  if (!added.insert(hook).second) return;
  g_type_class_unref(g_type_class_ref(widget_class));
  g_signal_add_emission_hook(g_signal_lookup(signal, signal_owner), 0, hook, nullptr, nullptr);
}

}  // namespace tessary::platform
