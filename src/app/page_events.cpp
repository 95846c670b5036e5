/*
 * Each event goes through the handle's event channel. A notice or an item id travels as a JSON
 * string, and the settings event as JSON null.
 */
#include "app/page_events.h"

#include <string>

#include "platform/app_handle.h"

namespace tessary {

void notify_ui(platform::AppHandle& app, std::string_view message) {
  app.events().emit("notice", Json(std::string(message)));
}

void emit_open_item(platform::AppHandle& app, std::string_view item_id) {
  app.events().emit("open-item", Json(std::string(item_id)));
}

void emit_settings_changed(platform::AppHandle& app) {
  app.events().emit("settings-changed", Json());
}

}  // namespace tessary
