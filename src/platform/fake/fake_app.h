#pragma once
// An in-memory application handle for tests: windows are records, events and opened URLs are
// recorded, the main loop runs posted work when a test pumps it, dialogs answer what the test set.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_handle.h"

namespace tessary::platform {

struct FakeWindow {
  WindowSpec spec;
  bool visible = true;
  bool minimized = false;
  bool focused = false;
  bool maximized = false;
  bool always_on_top = false;
  bool all_workspaces = false;
  int dragging = 0;
  Position position;
  Theme theme = Theme::System;
  std::optional<RgbaImage> icon;
};

// The fake tray: icons are records; a test chooses a menu item with `choose`.
struct FakeTrayIcon {
  TraySpec spec;
  bool visible = true;
};

class FakeTray final : public Tray {
 public:
  Result<void> create(const TraySpec& spec) override;
  bool exists(const std::string& id) const override;
  Result<void> set_menu(const std::string& id, const TrayMenu& menu) override;
  Result<void> set_visible(const std::string& id, bool visible) override;
  Result<void> set_icon(const std::string& id, const RgbaImage& icon) override;

  // Runs the icon's menu handler as a click on the item would.
  void choose(const std::string& id, const std::string& item_id);

  std::map<std::string, FakeTrayIcon> icons;
  int create_calls = 0;
  std::optional<std::string> create_failure;  // the next create fails with this text
};

// The fake shortcut service: it parses like the real one and refuses the combinations a test
// marks as taken by another program.
class FakeShortcuts final : public GlobalShortcuts {
 public:
  void set_handler(Handler handler) override;
  Result<void> register_shortcut(const std::string& text) override;
  Result<void> unregister_shortcut(const std::string& text) override;

  // A press of a registered shortcut reaches the handler; returns false when none is registered.
  bool press(const std::string& text);

  std::set<std::string> registered;  // canonical texts (canonical_shortcut_text)
  std::set<std::string> taken;       // canonical texts another program holds
  std::vector<std::string> calls;    // "register TEXT" / "unregister TEXT", in order

 private:
  Handler handler_;
};

struct EmittedEvent {
  std::string target;  // empty: every window
  std::string event;
  Json payload;
};

class FakeApp final : public AppHandle,
                      Windows,
                      Events,
                      MainLoop,
                      Dialogs,
                      PopupMenus,
                      Opener,
                      SystemPaths,
                      Clipboard,
                      CredentialStore {
 public:
  Windows& windows() override { return *this; }
  Events& events() override { return *this; }
  MainLoop& main_loop() override { return *this; }
  Dialogs& dialogs() override { return *this; }
  Opener& opener() override { return *this; }
  SystemPaths& paths() override { return *this; }
  Clipboard& clipboard() override { return *this; }
  CredentialStore& credentials() override { return *this; }
  Tray& tray() override { return fake_tray; }
  GlobalShortcuts& shortcuts() override { return fake_shortcuts; }
  PopupMenus& menus() override { return *this; }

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

  // Events
  void emit(std::string_view event, const Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override;

  // MainLoop
  void post(std::function<void()> task) override;
  void exit(int code) override;
  // Runs posted work until none is left; returns how many tasks ran.
  int pump();

  // Dialogs
  std::vector<std::string> open(const std::string& parent, const OpenDialogOptions& o) override;
  std::optional<std::string> save(const std::string& parent, const SaveDialogOptions& o) override;
  bool message(const std::string& parent, const MessageOptions& o) override;

  // PopupMenus: records the menu and answers `next_menu_choice`.
  Result<std::optional<std::size_t>> choose_at_pointer(
      const std::string& label, const std::vector<std::string>& entries) override;

  // Opener
  Result<void> open_url(const std::string& url) override;
  Result<void> reveal(const std::string& path) override;

  // SystemPaths
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> pictures_dir() const override;

  // Clipboard
  Result<std::optional<std::string>> read_text() override;

  // CredentialStore
  Result<std::optional<std::string>> read(const std::string& name) override;
  Result<void> write(const std::string& name, const std::string& secret) override;
  Result<void> remove(const std::string& name) override;

  // What tests set and read. Guarded by `mutex` where other threads may touch it.
  mutable std::mutex mutex;
  std::map<std::string, FakeWindow> window_records;
  std::vector<EmittedEvent> emitted;
  std::optional<int> exit_code;
  std::vector<std::string> opened_urls;
  std::vector<std::string> revealed_paths;
  std::vector<std::string> next_open_answer;
  std::optional<std::string> next_save_answer;
  bool next_message_answer = true;
  std::vector<MessageOptions> messages_shown;
  // The popup menus opened, as the window label and the entries, and the answer to the next one.
  std::vector<std::pair<std::string, std::vector<std::string>>> menus_shown;
  std::optional<std::size_t> next_menu_choice;
  std::filesystem::path app_data = "/tmp/tessary-fake-app-data";
  std::filesystem::path pictures = "/tmp/tessary-fake-pictures";
  Result<std::optional<std::string>> clipboard_text = std::optional<std::string>{};
  std::map<std::string, std::string> secrets;
  std::optional<std::string> credential_failure;  // every store call fails with this text
  // The monitors the windows are laid out on, and a window build that fails with this text.
  std::vector<Monitor> monitors;
  std::optional<std::string> create_failure;

  // The tray and the shortcut service are touched on the main thread only.
  FakeTray fake_tray;
  FakeShortcuts fake_shortcuts;

  std::vector<EmittedEvent> events_named(std::string_view event) const;

 private:
  Result<FakeWindow*> window(const std::string& label);
  // Runs `op` on the record of window `label` under the lock; fails when there is none.
  template <class F>
  Result<void> with_window(const std::string& label, F&& op);
  std::deque<std::function<void()>> posted_;
};

}  // namespace tessary::platform
