/*
 * Runs the clipboard watcher. A detached thread waits out each interval; then
 * ClipboardWatcher::poll reads the clipboard, and a text that is new and not blank is emitted as
 * "clipboard-changed" with whether the library already holds its link. The library is only tried,
 * never waited on, for that flag and the clipboard mode. In automatic mode a new link is saved
 * through capture_link once the library is released. start must come before the first poll, so the
 * text already on the clipboard at start-up is not reported.
 */
#include "library/clipboard_watcher.h"
#include "app/page_events.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/app_state.h"
#include "common/unicode_text.h"
#include "library/clipboard_reader.h"
#include "library/library_store.h"
#include "library/link.h"
#include "platform/app_handle.h"

namespace tessary {

Json clipboard_change_json(const ClipboardChange& change) {
  Json payload = Json::object();
  payload["text"] = change.text;
  payload["url"] = change.url ? Json(*change.url) : Json(nullptr);
  payload["known"] = change.known;
  return payload;
}

bool library_has_url(const std::optional<std::string>& link, const std::vector<Item>& items) {
  if (!link) return false;
  return std::any_of(items.begin(), items.end(),
                     [&](const Item& item) { return item.url == *link; });
}

void emit_clipboard_changed(platform::AppHandle& app, const ClipboardChange& change) {
  app.events().emit("clipboard-changed", clipboard_change_json(change));
}

void ClipboardWatcher::start() {
  auto text = read_clipboard_text(ctx_.app.clipboard());
  last_seen_ = text ? std::move(*text) : std::string();
}

bool ClipboardWatcher::poll() {
  auto text = read_clipboard_text(ctx_.app.clipboard());
  // A failed read or an unchanged text just waits for the next cycle.
  if (!text || *text == last_seen_) return true;
  if (trim_unicode(*text).empty()) return true;
  // Blank texts are never recorded, so a text, then a blank one, then the same text again is
  // reported only once.
  last_seen_ = *text;

  ClipboardChange change;
  change.url = extract_link(*text);
  std::string mode;
  // A poisoned library ends this thread only; the rest of the program goes on without it.
  bool locked = ctx_.state->library_store->try_with([&](LibraryData& library) {
    change.known = library_has_url(change.url, library.items);
    mode = library.settings.clipboardMode;
  });
  if (!locked) return false;
  // Only the payload is cut to kClipboardChangeChars; capture_link below gets the whole text.
  change.text = std::string(first_chars(*text, kClipboardChangeChars));
  emit_clipboard_changed(ctx_.app, change);

  // capture_link runs after try_with has let the library go. It looks the url up again, so an item
  // added meanwhile is reused, not duplicated.
  if (mode == "automatic" && change.url && !change.known) {
    auto id = capture_link(ctx_, *text, default_capture_target());
    if (id) {
      notify_ui(ctx_.app, "已自动保存剪贴板中的链接");
    } else if (id.error().kind == CaptureFailure::NotSaved) {
      // Only a failed save of items.json is worth telling the user about.
      notify_ui(ctx_.app, id.error().text);
    }
  }
  return true;
}

void clipboard_watcher(CommandContext ctx, std::chrono::milliseconds interval,
                       std::stop_token stop) {
  ClipboardWatcher watcher(std::move(ctx));
  watcher.start();
  std::mutex mutex;
  std::condition_variable_any wake;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      // The predicate is always false, so wait_for returns false both on timeout and on a stop
      // request; stop_requested tells the two apart.
      if (wake.wait_for(lock, stop, interval, [] { return false; }) || stop.stop_requested())
        return;
    }
    if (!watcher.poll()) return;
  }
}

Result<void> start_clipboard_watcher(CommandContext ctx) {
  try {
    // The context is moved into the thread, which keeps it for the rest of the run.
    std::thread([ctx = std::move(ctx)]() mutable {
      try {
        clipboard_watcher(std::move(ctx));
      } catch (...) {
        // An exception ends this thread only.
      }
    }).detach();
  } catch (const std::system_error&) {
    return fail("failed to spawn thread");
  }
  return {};
}

}  // namespace tessary
