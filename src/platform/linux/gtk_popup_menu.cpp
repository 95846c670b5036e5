#include "platform/linux/gtk_popup_menu.h"

#include <memory>

#include "platform/linux/gtk_emission_hook.h"

namespace tessary::platform {
namespace {

// The last button press GTK handed to a widget. A page asks for its menu some time after the press
// (its view has sent the press to the page's process and had the page's answer back), when GTK's
// current event is long gone; the menu is opened as the answer to that press all the same. Its time
// keeps the press's own release from closing the menu at once, and its window and device tell GDK
// the seat whose press the popup's grab rests on (on Wayland the compositor grants the grab only
// for the seat's latest press).
GdkEvent* last_press = nullptr;

gboolean remember_press(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer) {
  if (n_values < 2 || !G_VALUE_HOLDS(&values[1], GDK_TYPE_EVENT)) return TRUE;
  const auto* event = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]));
  if (!event || event->type != GDK_BUTTON_PRESS) return TRUE;
  // One press goes up from the widget it hit through the widgets that hold it.
  if (last_press && last_press->button.time == event->button.time &&
      last_press->button.window == event->button.window) {
    return TRUE;
  }
  if (last_press) gdk_event_free(last_press);
  last_press = gdk_event_copy(event);
  return TRUE;  // stay installed
}

// The last press, when it was made on `window`; else none, and GTK opens the menu at the pointer
// as it finds it.
const GdkEvent* press_on(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (!last_press || !surface || !last_press->button.window) return nullptr;
  return gdk_window_get_toplevel(last_press->button.window) == surface ? last_press : nullptr;
}

// The tooltip of the window's page, shown when the pointer rested on it, would stay above the
// window; on Wayland GDK maps a popup only over the topmost one, and the menu would not show. The
// window's tooltips are off (the shown one hidden) while the menu is open.
class TooltipsOff {
 public:
  explicit TooltipsOff(GtkWindow* window) : child_(gtk_bin_get_child(GTK_BIN(window))) {
    if (!child_) return;
    had_ = gtk_widget_get_has_tooltip(child_);
    gtk_widget_set_has_tooltip(child_, FALSE);
    gtk_widget_trigger_tooltip_query(child_);
  }
  ~TooltipsOff() {
    if (child_) gtk_widget_set_has_tooltip(child_, had_);
  }
  TooltipsOff(const TooltipsOff&) = delete;
  TooltipsOff& operator=(const TooltipsOff&) = delete;

 private:
  GtkWidget* child_;
  gboolean had_ = FALSE;
};

struct MenuRun {
  GMainLoop* loop = nullptr;
  std::optional<std::size_t> chosen;
};

constexpr const char* kEntryIndex = "tessary-entry-index";

void on_activate(GtkMenuItem* item, gpointer data) {
  static_cast<MenuRun*>(data)->chosen =
      GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kEntryIndex));
}

// A chosen entry is activated just after the menu closes, in the same event: the loop ends once
// that event is done.
void on_deactivate(GtkMenuShell*, gpointer data) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      g_main_loop_ref(static_cast<MenuRun*>(data)->loop),
      reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

}  // namespace

GtkPopupMenus::GtkPopupMenus(std::function<GtkWindow*(const std::string&)> window_of)
    : window_of_(std::move(window_of)) {
  add_emission_hook(GTK_TYPE_WIDGET, GTK_TYPE_WIDGET, "button-press-event", remember_press);
}

Result<std::optional<std::size_t>> GtkPopupMenus::choose_at_pointer(
    const std::string& label, const std::vector<std::string>& entries) {
  GtkWindow* window = window_of_(label);
  if (!window) return fail("window not found: " + label);
  MenuRun run;
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                 g_main_loop_unref);
  run.loop = loop.get();
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(entries[i].c_str());
    g_object_set_data(G_OBJECT(item), kEntryIndex, GSIZE_TO_POINTER(i));
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), &run);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
  const gulong deactivate = g_signal_connect(menu, "deactivate", G_CALLBACK(on_deactivate), &run);
  const TooltipsOff no_tooltips(window);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), press_on(window));
  // A menu that could not take the pointer is not shown, and closes without a choice.
  if (gtk_widget_get_visible(menu)) g_main_loop_run(loop.get());
  g_signal_handler_disconnect(menu, deactivate);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  return run.chosen;
}

}  // namespace tessary::platform
