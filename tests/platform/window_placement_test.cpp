// Placing a window before it is first mapped, watched by a window manager of the test's own on the
// suite's X server that only notes what it is asked. weston under XWayland answers any configure
// request of a window not yet mapped by moving it to its frame's corner; when that answer reaches
// the X server before the window asks to be mapped, the window opens there and not at its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop_session.h"
#include "platform/linux/window_placement.h"

// Xlib's macros (None, Bool, ...) last, after every header they would clash with.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tessary::platform {
namespace {

bool refused = false;
int note_refusal(Display*, XErrorEvent* error) {
  refused = error->error_code == BadAccess;
  return 0;
}

// A connection that receives the map and configure requests of the root window's children, or
// none when another window manager has them.
Display* open_window_manager() {
  Display* wm = XOpenDisplay(nullptr);
  if (!wm) return nullptr;
  XSync(wm, False);
  auto* previous = XSetErrorHandler(note_refusal);
  refused = false;
  XSelectInput(wm, DefaultRootWindow(wm), SubstructureRedirectMask);
  XSync(wm, False);
  XSetErrorHandler(previous);
  if (refused) {
    XCloseDisplay(wm);
    return nullptr;
  }
  return wm;
}

TEST(WindowPlacement, AWindowPlacedBeforeMappingAsksTheWindowManagerForNoPlace) {
  if (!on_display()) GTEST_SKIP() << "needs an X display";
  Display* wm = open_window_manager();
  if (!wm) GTEST_SKIP() << "another window manager runs on the display";

  // As the program makes the pet window: a child, the position asked of GTK, then placed and shown.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 96, 96);
  GtkWidget* child = gtk_label_new("pet");
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show(child);
  gtk_window_move(GTK_WINDOW(window), 437, 291);
  place_before_mapping(GTK_WINDOW(window), 437, 291);
  gtk_widget_show(window);
  XSync(gdk_x11_display_get_xdisplay(gtk_widget_get_display(window)), False);
  const Window id = GDK_WINDOW_XID(gtk_widget_get_window(window));

  // Nothing has been answered yet: what was asked, in order, up to the map request.
  XSync(wm, False);
  std::vector<std::string> asked;
  bool map_requested = false;
  while (!map_requested && XPending(wm)) {
    XEvent event;
    XNextEvent(wm, &event);
    if (event.type == ConfigureRequest && event.xconfigurerequest.window == id &&
        (event.xconfigurerequest.value_mask & (CWX | CWY))) {
      asked.push_back("a place: " + std::to_string(event.xconfigurerequest.x) + "," +
                      std::to_string(event.xconfigurerequest.y));
    }
    map_requested = event.type == MapRequest && event.xmaprequest.window == id;
  }
  EXPECT_TRUE(map_requested);
  EXPECT_THAT(asked, testing::IsEmpty());
  XWindowAttributes attributes{};
  XGetWindowAttributes(wm, id, &attributes);
  EXPECT_EQ(attributes.x, 437);
  EXPECT_EQ(attributes.y, 291);
  EXPECT_FALSE(attributes.override_redirect);

  gtk_widget_destroy(window);
  XCloseDisplay(wm);
}

// Other parts of the program may watch the window's child with the window as their data; placing
// the window lets go of its own handler only.
TEST(WindowPlacement, GivingTheWindowBackKeepsTheChildsOtherHandlers) {
  if (!on_display()) GTEST_SKIP() << "needs an X display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* child = gtk_label_new("pet");
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show(child);
  int maps = 0;
  g_object_set_data(G_OBJECT(window), "maps", &maps);
  const gulong other =
      g_signal_connect(child, "map", G_CALLBACK(+[](GtkWidget*, gpointer w) {
                         ++*static_cast<int*>(g_object_get_data(G_OBJECT(w), "maps"));
                       }),
                       window);
  place_before_mapping(GTK_WINDOW(window), 120, 80);
  gtk_widget_show(window);
  gtk_widget_hide(window);
  gtk_widget_show(window);

  EXPECT_TRUE(g_signal_handler_is_connected(child, other));
  EXPECT_EQ(maps, 2);
  // The placement's own handler is gone: the other is the only one left with the window as data.
  EXPECT_EQ(
      g_signal_handlers_block_matched(child, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, window),
      1u);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tessary::platform
