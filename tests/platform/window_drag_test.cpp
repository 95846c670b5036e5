// A window's drag on the real X server (Xvfb in CI), with the pointer driven by xdotool: once the
// system's move has taken a press, the page's own steps (set_position) no longer move the window,
// however late they come.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/desktop_session.h"
#include "platform/linux/gtk_app.h"
#include "support/fresh_process.h"

namespace tessary::platform {
namespace {

using namespace std::chrono_literals;

bool pointer(const std::string& args) {
  return std::system(("xdotool " + args).c_str()) == 0;
}

bool pointer_grabbed() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  return gdk_display_device_is_grabbed(display, device);
}

struct DragTest : ::testing::Test {
  LinuxApp app{LinuxAppOptions{"com.tolvereen.tessary.windowdragtest"}};
  int presses = 0;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool missing";
    app.register_scheme("tessary-app", [](const std::string&) {
      return SchemeResponse{200, "text/html", "<!doctype html><body></body>"};
    });
  }

  Position at() { return *app.outer_position("pet"); }

  bool at(int x, int y) {
    return pump_until([&] { return at().x == x && at().y == y; }, 10s);
  }

  // Runs `scenario` once the application is up, on its main loop, and ends the loop after it. The
  // application runs in a new run of the test program: what it leaves behind in GTK and WebKit
  // once it has ended would be in the way of the suite's other tests.
  template <class Scenario>
  void run(Scenario scenario) {
    expect_in_fresh_process([&] {
      char name[] = "window_drag_test";
      char* argv[] = {name, nullptr};
      app.run(
          1, argv,
          [&] {
            scenario();
            pointer("mouseup 1");
            app.exit(0);
          },
          nullptr);
    });
  }

  void open_pet() {
    WindowSpec spec;
    spec.label = "pet";
    spec.page = "pet.html";
    spec.title = "Drag Test Pet";
    spec.width = spec.height = 96;
    spec.resizable = false;
    spec.decorations = false;
    spec.x = 300;
    spec.y = 300;
    ASSERT_TRUE(app.create(spec));
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(app.gtk_window("pet")));
    g_signal_connect(view, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) {
                       if (event->type == GDK_BUTTON_PRESS) ++*static_cast<int*>(data);
                       return FALSE;
                     }),
                     &presses);
    ASSERT_TRUE(
        pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(app.gtk_window("pet"))); }, 10s));
    ASSERT_TRUE(at(300, 300));
  }

  // A primary-button press on the window at (x, y) of the screen, seen by its view.
  void press_at(int x, int y) {
    const int before = presses;
    ASSERT_TRUE(
        pointer("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1"));
    ASSERT_TRUE(pump_until([&] { return presses > before; }, 10s)) << "the press never came";
  }
};

TEST_F(DragTest, ThePageStepsOfAPressTheSystemMovesAreRefused) {
  run([&] {
    ASSERT_NO_FATAL_FAILURE(open_pet());
    press_at(348, 348);
    ASSERT_TRUE(app.start_dragging("pet"));
    // The page's own drag had moved the window 10 px before the system's move began.
    ASSERT_TRUE(app.set_position("pet", {310, 300}));
    ASSERT_TRUE(at(310, 300));
    // The pointer leaves the press point: the system's move begins (GTK's own, where no window
    // manager offers one, grabbing the pointer) and follows it.
    ASSERT_TRUE(pointer("mousemove 370 360"));
    ASSERT_TRUE(pump_until([] { return pointer_grabbed(); }, 10s)) << "no move began";
    ASSERT_TRUE(pointer("mousemove 388 378"));
    ASSERT_TRUE(at(340, 330)) << at().x << "," << at().y;

    // Steps of the page's drag that come late, during the move and as its button is let go.
    EXPECT_FALSE(app.set_position("pet", {360, 330}));
    ASSERT_TRUE(pointer("mouseup 1"));
    EXPECT_FALSE(app.set_position("pet", {380, 330}));
    EXPECT_EQ(at().x, 340);
    EXPECT_EQ(at().y, 330);
  });
}

}  // namespace
}  // namespace tessary::platform
