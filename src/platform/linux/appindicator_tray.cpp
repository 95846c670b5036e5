#include "platform/linux/appindicator_tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/linux/rgba_pixbuf.h"

namespace tessary::platform {

struct AppIndicatorTray::Icon {
  std::string id;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::string icon_file;  // the PNG the indicator shows now
  std::function<void(const std::string&)> on_menu_event;
};

namespace {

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
  icon->indicator =
      app_indicator_new_with_path(indicator_id.c_str(), file_stem(file).c_str(),
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder->c_str());
  if (!icon->indicator) return fail("cannot create the tray icon");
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
  std::error_code ignored;
  std::filesystem::remove(icon->icon_file, ignored);
  icon->icon_file = file;
  return {};
}

}  // namespace tessary::platform
