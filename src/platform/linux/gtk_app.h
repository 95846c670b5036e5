#pragma once
// The Linux application handle: GTK windows, each holding one WebKitGTK web view that shows pages
// served from the program's own URI scheme, with the command bridge and event delivery to them.
//
// A view stays on the program's own pages: every navigation and new window off
// tessary-app://localhost is refused (pages open outside links through the opener). When a view's
// page process ends other than by the program's own request, the view loads its page again (the
// application state lives here, not in the page), at most kMaxPageReloads times a minute per
// window, so that a page that ends its process as it loads does not reload for ever. The web
// inspector is on in debug builds only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "platform/app_handle.h"
#include "platform/page_reply.h"
#include "platform/scheme_response.h"

namespace tessary::platform {

// One message from a page, as the bridge receives it: the JSON text of what the page posted (not
// parsed here, so that the receiver can measure it first), the label of its window, the URI of the
// page that posted it, and what answers its promise (once at most; never called, the promise never
// settles).
struct PageMessage {
  std::string window_label;
  std::string page_uri;
  std::string message_text;
  std::function<void(PageReply)> answer;
};

// The origin of the program's own pages; the views never leave it.
inline constexpr std::string_view kPageOrigin = "tessary-app://localhost";

// Reloads of one window's page after its process ended, per minute.
inline constexpr int kMaxPageReloads = 5;

struct LinuxAppOptions {
  std::string application_id;
  bool automation = false;  // driven by WebDriver
};

class LinuxApp final : public AppHandle, Windows, MainLoop {
 public:
  explicit LinuxApp(LinuxAppOptions options);
  ~LinuxApp() override;

  // Wiring done once before the first window: where page messages go, who answers the schemes,
  // which windows listen to which events, what happens on a window's close request.
  std::function<void(PageMessage)> on_page_message;
  std::function<bool(const std::string& label, const std::string& event)> is_listening;
  // The script injected at document start into the program's own pages of a window, and the
  // script that delivers one event to a page.
  std::function<std::string(const std::string& label)> bootstrap_script;
  std::function<std::string(const std::string& event, const Json& payload)> delivery_script;
  // Returns true when the close may proceed.
  std::function<bool(const std::string& label)> on_close_requested;
  std::function<void(const std::string& label)> on_window_destroyed;
  // The window's page is gone with its process (before it loads again).
  std::function<void(const std::string& label)> on_page_gone;
  void register_scheme(const std::string& scheme,
                       std::function<SchemeResponse(const std::string& path)> handler);
  void register_scheme(const std::string& scheme, SchemeHandler handler);

  void set_facilities(std::unique_ptr<Dialogs> dialogs, std::unique_ptr<Opener> opener,
                      std::unique_ptr<SystemPaths> paths, std::unique_ptr<Clipboard> clipboard,
                      std::unique_ptr<CredentialStore> credentials);
  // The tray icons and the global shortcuts, set once before the loop runs.
  void set_desktop_facilities(std::unique_ptr<Tray> tray,
                              std::unique_ptr<GlobalShortcuts> shortcuts);
  void set_popup_menus(std::unique_ptr<PopupMenus> menus) { menus_ = std::move(menus); }

  // Runs the GTK application; `on_ready` runs on the main thread once the loop is ready. Returns
  // the exit code.
  int run(int argc, char** argv, std::function<void()> on_ready,
          std::function<void(std::vector<std::string> urls)> on_remote_urls);

  // AppHandle
  Windows& windows() override { return *this; }
  Events& events() override { return *events_; }
  MainLoop& main_loop() override { return *this; }
  Dialogs& dialogs() override { return *dialogs_; }
  Opener& opener() override { return *opener_; }
  SystemPaths& paths() override { return *paths_; }
  Clipboard& clipboard() override { return *clipboard_; }
  CredentialStore& credentials() override { return *credentials_; }
  Tray& tray() override { return *tray_; }
  GlobalShortcuts& shortcuts() override { return *shortcuts_; }
  PopupMenus& menus() override { return *menus_; }

  // Windows
  Result<void> create(const WindowSpec& spec) override;
  bool exists(const std::string& label) const override;
  Result<void> show(const std::string& label) override;
  Result<void> hide(const std::string& label) override;
  Result<void> unminimize(const std::string& label) override;
  Result<void> focus(const std::string& label) override;
  Result<void> close(const std::string& label) override;
  Result<void> set_size(const std::string& label, int width, int height) override;
  Result<void> set_position(const std::string& label, Position p) override;
  Result<Position> outer_position(const std::string& label) const override;
  Result<void> set_theme(const std::string& label, Theme theme) override;
  Result<void> start_dragging(const std::string& label) override;
  Result<void> toggle_maximize(const std::string& label) override;
  Result<void> set_always_on_top(const std::string& label, bool on) override;
  Result<void> set_on_all_workspaces(const std::string& label, bool on) override;
  Result<void> set_icon(const std::string& label, const RgbaImage& icon) override;
  Result<Monitor> primary_monitor() const override;

  // MainLoop
  void post(std::function<void()> task) override;
  void exit(int code) override;

  GtkWindow* gtk_window(const std::string& label) const;

  // One window as the backend's parts share it (gtk_app_window.h).
  struct Window;
  // The window labelled `label`; null when there is none.
  Window* find(const std::string& label) const;
  // The labels of the windows there are now.
  std::vector<std::string> labels() const;

 private:
  WebKitWebContext* web_context();
  // Runs `op` on the GTK window labelled `label`; fails when there is none.
  template <class F>
  Result<void> with_window(const std::string& label, F&& op);

  LinuxAppOptions options_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  std::map<std::string, SchemeHandler> schemes_;
  std::unique_ptr<Events> events_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<Opener> opener_;
  std::unique_ptr<SystemPaths> paths_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::unique_ptr<PopupMenus> menus_;
  std::function<void()> on_ready_;
  std::function<void(std::vector<std::string>)> on_remote_urls_;
  bool started_ = false;
  int exit_code_ = 0;
  std::optional<gboolean> initial_prefer_dark_;
};

}  // namespace tessary::platform
