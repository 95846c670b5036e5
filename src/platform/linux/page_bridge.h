#pragma once
// The script bridge between a window's pages and the program: the pages' command messages come in
// through the window's content manager and each is answered once, on the main thread, as its
// routed reply says; events go out to the pages as scripts.
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "platform/events.h"
#include "platform/linux/gtk_app_window.h"

namespace tessary::platform {

// Registers the bridge on the window's content manager (made, not yet given to a view), with the
// bootstrap script for the program's own pages when there is one.
void connect_page_bridge(LinuxApp::Window* w, const std::optional<std::string>& bootstrap);

// The application's events to its windows' pages: each goes out on the main loop, as the app's
// delivery script, to the pages of the windows that listen to it.
class PageEvents final : public Events {
 public:
  explicit PageEvents(LinuxApp& app) : app_(app) {}

  void emit(std::string_view event, const Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override;

 private:
  void deliver(const std::string& label, const std::string& event, const Json& payload);

  LinuxApp& app_;
};

}  // namespace tessary::platform
