/*
 * Implements the in-memory application handle that tests drive. Window calls edit records in a map
 * keyed by label, events and posted tasks are queued for the test to read or pump, dialogs and
 * popup menus hand back answers the test set beforehand, and credential calls use a map unless a
 * failure text is set. Most members lock `mutex` because emit and post may come from other
 * threads. The tray and shortcut fakes take no lock. Shortcut calls compare canonical texts, so
 * two spellings that parse to the same combination count as one.
 */
#include "platform/fake/fake_app.h"

#include "platform/shortcut.h"

namespace tessary::platform {

// Takes no lock itself, so callers must already hold `mutex`, as with_window does. The pointer
// into the map stays valid across other inserts and dangles only once close erases that record.
Result<FakeWindow*> FakeApp::window(const std::string& label) {
  auto it = window_records.find(label);
  if (it == window_records.end()) return fail("window not found: " + label);
  return &it->second;
}

// The checks run in order: a set `create_failure` fails every create, even one with a duplicate
// label. It is not cleared, so creates keep failing until the test resets it, unlike FakeTray's
// one-shot failure.
Result<void> FakeApp::create(const WindowSpec& spec) {
  std::lock_guard l(mutex);
  if (create_failure) return fail(*create_failure);
  if (window_records.contains(spec.label))
    return fail("a window with label `" + spec.label + "` already exists");
  FakeWindow w;
  w.spec = spec;
  w.visible = spec.visible;
  w.always_on_top = spec.always_on_top;
  w.all_workspaces = spec.on_all_workspaces;
  // A position is taken only when both coordinates are given; otherwise the record keeps the
  // default Position.
  if (spec.x && spec.y) w.position = {*spec.x, *spec.y};
  window_records.emplace(spec.label, std::move(w));
  return {};
}

bool FakeApp::exists(const std::string& label) const {
  std::lock_guard l(mutex);
  return window_records.contains(label);
}

// `op` runs while `mutex` is held. Because std::mutex is not recursive, an `op` that calls a
// locking FakeApp method would deadlock.
template <class F>
Result<void> FakeApp::with_window(const std::string& label, F&& op) {
  std::lock_guard l(mutex);
  auto found = window(label);
  if (!found) return fail(found.error());
  op(**found);
  return {};
}

Result<void> FakeApp::show(const std::string& label) {
  return with_window(label, [](FakeWindow& win) { win.visible = true; });
}

Result<void> FakeApp::hide(const std::string& label) {
  return with_window(label, [](FakeWindow& win) { win.visible = false; });
}

Result<void> FakeApp::unminimize(const std::string& label) {
  return with_window(label, [](FakeWindow& win) { win.minimized = false; });
}

Result<void> FakeApp::focus(const std::string& label) {
  return with_window(label, [](FakeWindow& win) { win.focused = true; });
}

Result<void> FakeApp::set_size(const std::string& label, int width, int height) {
  return with_window(label, [&](FakeWindow& win) {
    win.spec.width = width;
    win.spec.height = height;
  });
}

Result<void> FakeApp::set_position(const std::string& label, Position p) {
  return with_window(label, [&](FakeWindow& win) { win.position = p; });
}

Result<void> FakeApp::set_theme(const std::string& label, Theme t) {
  return with_window(label, [&](FakeWindow& win) { win.theme = t; });
}

Result<void> FakeApp::start_dragging(const std::string& label) {
  // Counts calls rather than setting a flag, so a test can check how many drags were started.
  return with_window(label, [](FakeWindow& win) { ++win.dragging; });
}

Result<void> FakeApp::toggle_maximize(const std::string& label) {
  return with_window(label, [](FakeWindow& win) { win.maximized = !win.maximized; });
}

Result<void> FakeApp::set_always_on_top(const std::string& label, bool on) {
  return with_window(label, [&](FakeWindow& win) { win.always_on_top = on; });
}

Result<void> FakeApp::set_on_all_workspaces(const std::string& label, bool on) {
  return with_window(label, [&](FakeWindow& win) { win.all_workspaces = on; });
}

Result<void> FakeApp::set_icon(const std::string& label, const RgbaImage& icon) {
  return with_window(label, [&](FakeWindow& win) { win.icon = icon; });
}

// Erasing the record leaves a later show or focus on the same label failing with "window not
// found".
Result<void> FakeApp::close(const std::string& label) {
  std::lock_guard l(mutex);
  if (window_records.erase(label) == 0) return fail("window not found: " + label);
  return {};
}

Result<Position> FakeApp::outer_position(const std::string& label) const {
  std::lock_guard l(mutex);
  auto it = window_records.find(label);
  if (it == window_records.end()) return fail("window not found: " + label);
  return it->second.position;
}

Result<Monitor> FakeApp::primary_monitor() const {
  std::lock_guard l(mutex);
  // Fails with "no monitor" when primary_monitor_of finds no primary monitor in `monitors`.
  auto found = primary_monitor_of(monitors);
  if (!found) return fail("no monitor");
  return *found;
}

void FakeApp::emit(std::string_view event, const Json& payload) {
  std::lock_guard l(mutex);
  // The empty target marks a broadcast to every window, as EmittedEvent's field comment describes.
  emitted.push_back({"", std::string(event), payload});
}

void FakeApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  std::lock_guard l(mutex);
  emitted.push_back({std::string(label), std::string(event), payload});
}

// Returns copies in emission order, both broadcasts and targeted events, so a test can inspect
// them without holding the lock.
std::vector<EmittedEvent> FakeApp::events_named(std::string_view event) const {
  std::lock_guard l(mutex);
  std::vector<EmittedEvent> out;
  for (const auto& e : emitted)
    if (e.event == event) out.push_back(e);
  return out;
}

void FakeApp::post(std::function<void()> task) {
  std::lock_guard l(mutex);
  posted_.push_back(std::move(task));
}

// Each task runs outside the lock, so it may post more work or emit without deadlocking. Because
// the queue is checked again after each task, work posted during the pump runs in the same call.
// For example, if task A posts B, pump returns 2. A task that always reposts itself would keep the
// loop going forever.
int FakeApp::pump() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard l(mutex);
      if (posted_.empty()) return ran;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
    ++ran;
  }
}

// Only records the code; nothing stops.
void FakeApp::exit(int code) {
  std::lock_guard l(mutex);
  exit_code = code;
}

// Parent and options are ignored, and the same preset answer is returned on every call; it is not
// consumed.
std::vector<std::string> FakeApp::open(const std::string&, const OpenDialogOptions&) {
  return next_open_answer;
}

std::optional<std::string> FakeApp::save(const std::string&, const SaveDialogOptions&) {
  return next_save_answer;
}

// Records the options without taking the lock, then returns the preset answer.
bool FakeApp::message(const std::string&, const MessageOptions& o) {
  messages_shown.push_back(o);
  return next_message_answer;
}

// exists takes and releases the lock on its own. A missing window fails before anything is
// recorded, and next_menu_choice is not consumed.
Result<std::optional<std::size_t>> FakeApp::choose_at_pointer(
    const std::string& label, const std::vector<std::string>& entries) {
  if (!exists(label)) return fail("window not found: " + label);
  menus_shown.emplace_back(label, entries);
  return next_menu_choice;
}

Result<void> FakeApp::open_url(const std::string& url) {
  std::lock_guard l(mutex);
  opened_urls.push_back(url);
  return {};
}

Result<void> FakeApp::reveal(const std::string& path) {
  std::lock_guard l(mutex);
  revealed_paths.push_back(path);
  return {};
}

Result<std::filesystem::path> FakeApp::app_data_dir() const {
  return app_data;
}
Result<std::filesystem::path> FakeApp::pictures_dir() const {
  return pictures;
}

// `clipboard_text` is itself a Result, so a test can make reading the clipboard fail as well as
// answer empty.
Result<std::optional<std::string>> FakeApp::read_text() {
  std::lock_guard l(mutex);
  return clipboard_text;
}

// An injected failure wins over the lookup. A name that is absent is an empty optional, not an
// error.
Result<std::optional<std::string>> FakeApp::read(const std::string& name) {
  std::lock_guard l(mutex);
  if (credential_failure) return fail(*credential_failure);
  auto it = secrets.find(name);
  if (it == secrets.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second);
}

Result<void> FakeApp::write(const std::string& name, const std::string& secret) {
  std::lock_guard l(mutex);
  if (credential_failure) return fail(*credential_failure);
  secrets[name] = secret;
  return {};
}

// Removing an absent name succeeds.
Result<void> FakeApp::remove(const std::string& name) {
  std::lock_guard l(mutex);
  if (credential_failure) return fail(*credential_failure);
  secrets.erase(name);
  return {};
}

// `create_calls` counts failed attempts too. The failure text is consumed, so only the next create
// fails. A new icon starts visible.
Result<void> FakeTray::create(const TraySpec& spec) {
  ++create_calls;
  if (create_failure) {
    std::string text = std::move(*create_failure);
    create_failure.reset();
    return fail(std::move(text));
  }
  if (icons.contains(spec.id)) return fail("a tray icon with id `" + spec.id + "` already exists");
  icons.emplace(spec.id, FakeTrayIcon{spec, true});
  return {};
}

bool FakeTray::exists(const std::string& id) const {
  return icons.contains(id);
}

Result<void> FakeTray::set_menu(const std::string& id, const TrayMenu& menu) {
  auto it = icons.find(id);
  if (it == icons.end()) return fail("tray icon not found: " + id);
  it->second.spec.menu = menu;
  return {};
}

Result<void> FakeTray::set_visible(const std::string& id, bool visible) {
  auto it = icons.find(id);
  if (it == icons.end()) return fail("tray icon not found: " + id);
  it->second.visible = visible;
  return {};
}

Result<void> FakeTray::set_icon(const std::string& id, const RgbaImage& icon) {
  auto it = icons.find(id);
  if (it == icons.end()) return fail("tray icon not found: " + id);
  it->second.spec.icon = icon;
  return {};
}

// Does nothing for an unknown icon or an icon without a menu handler.
void FakeTray::choose(const std::string& id, const std::string& item_id) {
  auto it = icons.find(id);
  if (it != icons.end() && it->second.spec.on_menu_event) it->second.spec.on_menu_event(item_id);
}

void FakeShortcuts::set_handler(Handler handler) {
  handler_ = std::move(handler);
}

// The call is recorded before parsing, so unparsable texts also appear in `calls`.
Result<void> FakeShortcuts::register_shortcut(const std::string& text) {
  calls.push_back("register " + text);
  auto shortcut = parse_shortcut(text);
  if (!shortcut) return fail(shortcut.error());
  std::string canonical = canonical_shortcut_text(*shortcut);
  // A combination held by another program and one registered here fail with the same text.
  if (taken.contains(canonical) || registered.contains(canonical))
    return fail("HotKey already registered: " + text);
  registered.insert(std::move(canonical));
  return {};
}

Result<void> FakeShortcuts::unregister_shortcut(const std::string& text) {
  calls.push_back("unregister " + text);
  auto shortcut = parse_shortcut(text);
  if (!shortcut) return fail(shortcut.error());
  if (registered.erase(canonical_shortcut_text(*shortcut)) == 0)
    return fail("HotKey not registered: " + text);
  return {};
}

// The handler gets the text as pressed, not the canonical form. The result is true even when no
// handler is set.
bool FakeShortcuts::press(const std::string& text) {
  auto shortcut = parse_shortcut(text);
  if (!shortcut || !registered.contains(canonical_shortcut_text(*shortcut))) return false;
  if (handler_) handler_(text);
  return true;
}

}  // namespace tessary::platform
