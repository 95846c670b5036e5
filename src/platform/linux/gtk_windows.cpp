// The window operations of the Linux application handle.
#include "platform/linux/gtk_app_window.h"
#include "platform/linux/rgba_pixbuf.h"
#include "platform/linux/window_placement.h"

namespace tessary::platform {

bool LinuxApp::exists(const std::string& label) const {
  return find(label) != nullptr;
}

// Finds the window by label and hands its GtkWindow to op; an unknown label fails before op runs,
// and since op returns nothing, every found window gives success.
template <class F>
Result<void> LinuxApp::with_window(const std::string& label, F&& op) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  op(w->window);
  return {};
}

Result<void> LinuxApp::show(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_widget_show(GTK_WIDGET(window)); });
}

Result<void> LinuxApp::hide(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
}

Result<void> LinuxApp::unminimize(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_deiconify(window); });
}

Result<void> LinuxApp::focus(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_present(window); });
}

Result<void> LinuxApp::close(const std::string& label) {
  return with_window(label, [](GtkWindow* window) { gtk_window_close(window); });
}

Result<void> LinuxApp::set_size(const std::string& label, int width, int height) {
  return with_window(label, [&](GtkWindow* window) {
    // A window of fixed size takes the new size through fix_window_size instead of
    // gtk_window_resize; the return leaves only the lambda, so the call still succeeds.
    if (has_fixed_size(window)) {
      fix_window_size(window, width, height);
      return;
    }
    gtk_window_resize(window, width, height);
  });
}

// Only the page moves a window this way, a step of its own drag at a time. Once the system's move
// has begun in a press, a step that still comes (sent before the page knew, and late on a busy
// machine) would move the window a second time, from where the system put it, and that place would
// be the one remembered: it is refused until the next press.
Result<void> LinuxApp::set_position(const std::string& label, Position p) {
  // The display check runs first for a known window; an unknown label passes both checks and
  // with_window reports it as not found.
  if (Window* w = find(label); w && !on_x11(GTK_WIDGET(w->window))) {
    return fail("moving a window needs an X11 display");
  } else if (w && w->drag.system_moved()) {
    return fail("the system is moving the window in this press");
  }
  return with_window(label, [&](GtkWindow* window) {
    // Positions come in physical pixels and gtk_window_move takes logical ones: at scale 2, x 1601
    // divides down to 800, and the odd pixel is lost.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    gtk_window_move(window, p.x / scale, p.y / scale);
  });
}

Result<void> LinuxApp::start_dragging(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  // Whether the drag can begin is the drag state's decision, and its failure is this call's
  // result.
  return w->drag.start();
}

Result<void> LinuxApp::set_always_on_top(const std::string& label, bool on) {
  return with_window(label, [&](GtkWindow* window) { gtk_window_set_keep_above(window, on); });
}

Result<void> LinuxApp::set_on_all_workspaces(const std::string& label, bool on) {
  return with_window(label, [&](GtkWindow* window) {
    // Sticking puts the window on every workspace; unsticking returns it to one.
    if (on) {
      gtk_window_stick(window);
    } else {
      gtk_window_unstick(window);
    }
  });
}

Result<void> LinuxApp::toggle_maximize(const std::string& label) {
  return with_window(label, [](GtkWindow* window) {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  });
}

Result<Position> LinuxApp::outer_position(const std::string& label) const {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  return physical_position(w->window);
}

Result<Monitor> LinuxApp::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("no display");
  // May be null when the display names no primary; then no monitor below is flagged as primary.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    // A missing monitor at an index is skipped rather than failing the whole list.
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // Geometry is scaled from logical to physical pixels: a 1920x1080 area at scale 2 becomes
    // 3840x2160, and its origin doubles too.
    monitors.push_back({area.x * scale, area.y * scale, area.width * scale, area.height * scale,
                        static_cast<double>(scale), monitor == primary});
  }
  auto found = primary_monitor_of(monitors);
  // An empty list, or one that primary_monitor_of finds nothing in, fails here.
  if (!found) return fail("no monitor");
  return *found;
}

Result<void> LinuxApp::set_theme(const std::string& label, Theme theme) {
  if (!find(label)) return fail("window not found: " + label);
  // GTK keeps one colour-scheme preference per process; the web views follow it.
  GtkSettings* settings = gtk_settings_get_default();
  // Read only once, before the first change made here, so that a theme other than Dark or Light
  // can return to the setting as it was found.
  if (!initial_prefer_dark_) {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    initial_prefer_dark_ = dark;
  }
  gboolean dark = theme == Theme::Dark    ? TRUE
                  : theme == Theme::Light ? FALSE
                                          : *initial_prefer_dark_;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  return {};
}

Result<void> LinuxApp::set_icon(const std::string& label, const RgbaImage& icon) {
  Window* w = find(label);
  if (!w) return fail("window not found: " + label);
  // A conversion error is passed on as its message; the reference from the conversion is released
  // once the window has the icon.
  auto pixbuf = pixbuf_from_rgba(icon);
  if (!pixbuf) return fail(pixbuf.error());
  gtk_window_set_icon(w->window, *pixbuf);
  g_object_unref(*pixbuf);
  return {};
}

}  // namespace tessary::platform
