#include "platform/linux/appindicator_tray.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "platform/linux/rgba_pixbuf.h"

namespace tessary::platform {

struct AppIndicatorTray::Icon {
  std::string id;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::string icon_file;  // the PNG the indicator shows now
  std::function<void(const std::string&)> on_menu_event;
  // The icon on a tray that takes only XEmbed icons (no StatusNotifier host), while there is one.
  GtkStatusIcon* status_icon = nullptr;
};

namespace {

constexpr char kIconKey[] = "tessary-tray-icon";

// An indicator with a stand-in icon of its own for trays without a StatusNotifier host (XEmbed
// only). A GtkStatusIcon is shown as it is made, and GTK hides it and makes a new X window for it
// when it is renamed (as the library's own stand-in does) or hidden; a configure request still
// pending for the old window then counts against the new one, so GDK thaws the new window's updates
// once more than it froze them (a gdk_window_thaw_toplevel_updates critical once the tray maps
// it). This stand-in is made and kept as it is: it is neither renamed (its X window keeps the
// program's class) nor hidden at its start.
struct TessaryIndicator {
  AppIndicator parent;
};
struct TessaryIndicatorClass {
  AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(TessaryIndicator, tessary_indicator, APP_INDICATOR_TYPE)

AppIndicatorTray::Icon* icon_of(AppIndicator* indicator) {
  return static_cast<AppIndicatorTray::Icon*>(g_object_get_data(G_OBJECT(indicator), kIconKey));
}

// GtkStatusIcon is the only XEmbed tray icon GTK 3 has; it is deprecated with that protocol.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void show_stand_in(AppIndicatorTray::Icon* icon) {
  gtk_status_icon_set_visible(
      icon->status_icon, app_indicator_get_status(icon->indicator) != APP_INDICATOR_STATUS_PASSIVE);
}

void pop_up_menu(AppIndicatorTray::Icon* icon) {
  if (icon->menu) gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), nullptr);
}

GtkStatusIcon* make_stand_in(AppIndicator* indicator) {
  AppIndicatorTray::Icon* icon = icon_of(indicator);
  if (!icon) return nullptr;
  // XEmbed trays are X11 windows: without an X display there is none to stand in for, and a
  // GtkStatusIcon there only logs criticals. The indicator stays for a host that may come.
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    static bool told = false;
    if (!std::exchange(told, true)) {
      std::fprintf(stderr,
                   "tessary: the tray icon shows only on a desktop that shows AppIndicator "
                   "icons: an icon on other trays needs an X11 display\n");
    }
    return nullptr;
  }
  GtkStatusIcon* status = gtk_status_icon_new();
  gtk_status_icon_set_title(status, app_indicator_get_title(indicator));
  gtk_status_icon_set_from_file(status, icon->icon_file.c_str());
  g_signal_connect_swapped(status, "activate", G_CALLBACK(pop_up_menu), icon);
  g_signal_connect_swapped(status, "popup-menu", G_CALLBACK(pop_up_menu), icon);
  icon->status_icon = status;
  show_stand_in(icon);
  return status;
}

void drop_stand_in(AppIndicator* indicator, GtkStatusIcon* status) {
  if (AppIndicatorTray::Icon* icon = icon_of(indicator)) icon->status_icon = nullptr;
  gtk_status_icon_set_visible(status, FALSE);
  g_object_unref(status);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void tessary_indicator_init(TessaryIndicator*) {}

void tessary_indicator_class_init(TessaryIndicatorClass* klass) {
  klass->parent_class.fallback = make_stand_in;
  klass->parent_class.unfallback = drop_stand_in;
}

// The data of one menu item: its icon and its id.
struct ItemData {
  AppIndicatorTray::Icon* icon;
  std::string id;
};

GtkWidget* build_menu(AppIndicatorTray::Icon* icon, const TrayMenu& menu) {
  GtkWidget* widget = gtk_menu_new();
  for (const TrayMenuEntry& entry : menu.entries) {
    GtkWidget* item = entry.separator ? gtk_separator_menu_item_new()
                                      : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.separator) {
      g_signal_connect_data(
          item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
            auto* data = static_cast<ItemData*>(p);
            if (data->icon->on_menu_event) data->icon->on_menu_event(data->id);
          }),
          new ItemData{icon, entry.id},
          [](gpointer p, GClosure*) { delete static_cast<ItemData*>(p); }, GConnectFlags(0));
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), item);
  }
  // The indicator keeps its own reference; ours goes with the icon.
  g_object_ref_sink(widget);
  return widget;
}

Result<void> write_png(const RgbaImage& image, const std::string& path) {
  auto pixbuf = pixbuf_from_rgba(image);
  if (!pixbuf) return fail(pixbuf.error());
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(*pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(*pixbuf);
  if (!saved) {
    std::string text = error ? error->message : "cannot write the tray icon";
    g_clear_error(&error);
    return fail(std::move(text));
  }
  return {};
}

std::string file_stem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace

AppIndicatorTray::AppIndicatorTray(std::string application_id)
    : application_id_(std::move(application_id)) {}

AppIndicatorTray::~AppIndicatorTray() {
  for (auto& [id, icon] : icons_) {
    if (icon->indicator) g_object_unref(icon->indicator);
    if (icon->menu) g_object_unref(icon->menu);
  }
  if (!icon_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(icon_folder_, ignored);
  }
}

AppIndicatorTray::Icon* AppIndicatorTray::find(const std::string& id) const {
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second.get();
}

Result<std::string> AppIndicatorTray::icon_folder() {
  if (!icon_folder_.empty()) return icon_folder_;
  // Private to this user and this process: the indicator host reads the icon from here.
  std::string folder = std::string(g_get_user_runtime_dir()) + "/" + application_id_ + "-tray-" +
                       std::to_string(::getpid());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(folder + ": " + ec.message());
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  icon_folder_ = folder;
  return icon_folder_;
}

Result<void> AppIndicatorTray::create(const TraySpec& spec) {
  if (find(spec.id)) return fail("a tray icon with id `" + spec.id + "` already exists");
  auto folder = icon_folder();
  if (!folder) return fail(folder.error());
  const std::string file = *folder + "/" + spec.id + "-" + std::to_string(++icon_serial_) + ".png";
  if (auto written = write_png(spec.icon, file); !written) return written;

  auto icon = std::make_unique<Icon>();
  icon->id = spec.id;
  icon->on_menu_event = spec.on_menu_event;
  icon->icon_file = file;
  const std::string indicator_id = application_id_ + "-" + spec.id;
  icon->indicator = APP_INDICATOR(g_object_new(
      tessary_indicator_get_type(), "id", indicator_id.c_str(), "category", "ApplicationStatus",
      "icon-name", file_stem(file).c_str(), "icon-theme-path", folder->c_str(), nullptr));
  if (!icon->indicator) return fail("cannot create the tray icon");
  g_object_set_data(G_OBJECT(icon->indicator), kIconKey, icon.get());
  app_indicator_set_title(icon->indicator, spec.tooltip.c_str());
  icon->menu = build_menu(icon.get(), spec.menu);
  app_indicator_set_menu(icon->indicator, GTK_MENU(icon->menu));
  app_indicator_set_status(icon->indicator, APP_INDICATOR_STATUS_ACTIVE);
  icons_[spec.id] = std::move(icon);
  return {};
}

bool AppIndicatorTray::exists(const std::string& id) const {
  return find(id) != nullptr;
}

GtkMenu* AppIndicatorTray::gtk_menu(const std::string& id) const {
  Icon* icon = find(id);
  return icon && icon->menu ? GTK_MENU(icon->menu) : nullptr;
}

Result<void> AppIndicatorTray::set_menu(const std::string& id, const TrayMenu& menu) {
  Icon* icon = find(id);
  if (!icon) return fail("tray icon not found: " + id);
  GtkWidget* old = icon->menu;
  icon->menu = build_menu(icon, menu);
  app_indicator_set_menu(icon->indicator, GTK_MENU(icon->menu));
  if (old) g_object_unref(old);
  return {};
}

Result<void> AppIndicatorTray::set_visible(const std::string& id, bool visible) {
  Icon* icon = find(id);
  if (!icon) return fail("tray icon not found: " + id);
  app_indicator_set_status(icon->indicator,
                           visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  if (icon->status_icon) show_stand_in(icon);
  return {};
}

Result<void> AppIndicatorTray::set_icon(const std::string& id, const RgbaImage& image) {
  Icon* icon = find(id);
  if (!icon) return fail("tray icon not found: " + id);
  auto folder = icon_folder();
  if (!folder) return fail(folder.error());
  // A new name for every picture: indicator hosts cache icons by name.
  const std::string file = *folder + "/" + id + "-" + std::to_string(++icon_serial_) + ".png";
  if (auto written = write_png(image, file); !written) return written;
  app_indicator_set_icon_full(icon->indicator, file_stem(file).c_str(), "Tessary");
  if (icon->status_icon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_from_file(icon->status_icon, file.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  std::error_code ignored;
  std::filesystem::remove(icon->icon_file, ignored);
  icon->icon_file = file;
  return {};
}

}  // namespace tessary::platform
