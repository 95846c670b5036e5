/*
 * Builds the tray icon and handles its menu. build_tray_menu makes the five entries in one
 * language. create_tray decodes the configured app icon and registers the tray with a handler.
 * on_tray_menu_event dispatches the chosen entry id. The handler holds raw pointers to the app
 * handle and runtime plus a weak reference to the state, so a choice made after the state is gone
 * does nothing. localize_tray later swaps the menu's language and does nothing while no tray
 * exists.
 */
#include "shell/tray.h"

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/page_events.h"
#include "library/capture.h"
#include "library/library_store.h"
#include "library/random_item.h"
#include "platform/app_handle.h"
#include "shell/app_icons.h"
#include "shell/main_window.h"
#include "shell/png_image.h"

namespace tessary {
namespace {

platform::TrayMenuEntry item(const char* id, const char* chinese, const char* english,
                             bool in_english) {
  // Every entry built here is a normal entry (first field false); the one separator is written out
  // directly in build_tray_menu.
  return platform::TrayMenuEntry{false, id, in_english ? english : chinese};
}

}  // namespace

platform::TrayMenu build_tray_menu(bool english) {
  return platform::TrayMenu{{
      item("paste", "粘贴保存", "Paste to Save", english),
      item("random", "随便看看", "Surprise Me", english),
      platform::TrayMenuEntry{true, "", ""},
      item("open", "打开 Tessary", "Open Tessary", english),
      item("quit", "退出", "Quit", english),
  }};
}

Result<void> create_tray(const CommandContext& ctx) {
  // The tray always starts with Chinese labels; localize_tray switches them afterwards.
  platform::TrayMenu menu = build_tray_menu(false);
  // The lock guard is a temporary, so it is released at the end of this statement, before the icon
  // is decoded.
  const std::string app_icon = ctx.state->library_store->lock()->settings.appIcon;
  auto image = decode_png(app_icon_png(app_icon));
  if (!image) return fail(image.error());

  // The tray keeps its handler until the program ends; the handler looks the state up on each
  // choice.
  platform::AppHandle* app = &ctx.app;
  Runtime* runtime = &ctx.runtime;
  std::weak_ptr<AppState> weak_state = ctx.state;
  platform::TraySpec spec{
      std::string(kMainTrayId), "Tessary", std::move(*image), std::move(menu),
      [app, runtime, weak_state](const std::string& item_id) {
        if (auto state = weak_state.lock()) {
          on_tray_menu_event(CommandContext{*app, std::move(state), *runtime}, item_id);
        }
      }};
  return ctx.app.tray().create(spec);
}

bool find_main_tray(platform::AppHandle& app) {
  return app.tray().exists(std::string(kMainTrayId));
}

void on_tray_menu_event(const CommandContext& ctx, std::string_view item_id) {
  if (item_id == "open") {
    show_main_window(ctx.app);
  } else if (item_id == "quit") {
    quit_application(ctx.app);
  } else if (item_id == "random") {
    // When no ready item exists, only a notice is shown and the window is left as it is.
    auto id = pick_random_ready_item(*ctx.state);
    if (!id) {
      notify_ui(ctx.app, "采集内容后会显示在这里");
      return;
    }
    show_main_window(ctx.app);
    emit_open_item(ctx.app, *id);
  } else if (item_id == "paste") {
    auto saved = capture_clipboard_into(ctx, default_capture_target());
    // The notice is either the fixed success text or the capture's own error text.
    notify_ui(ctx.app, saved ? std::string("已保存剪贴板内容") : saved.error().text);
  }
}

void localize_tray(platform::AppHandle& app, bool english) {
  platform::TrayMenu menu = build_tray_menu(english);
  if (!find_main_tray(app)) return;
  (void)app.tray().set_menu(std::string(kMainTrayId), menu);
}

}  // namespace tessary
