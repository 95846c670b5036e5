#pragma once
// The clipboard watcher: a thread of its own that polls the clipboard, tells the pages about every
// new text ("clipboard-changed") and, when `clipboardMode` is "automatic", saves a new link itself.
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "common/json.h"
#include "common/result.h"
#include "library/capture.h"
#include "library/item.h"

namespace tessary {

inline constexpr std::chrono::milliseconds kClipboardPollInterval{1200};
inline constexpr std::size_t kClipboardChangeChars = 300;

// The payload of "clipboard-changed".
struct ClipboardChange {
  std::string text;  // the first 300 characters, as read
  std::optional<std::string> url;
  bool known = false;
};
Json clipboard_change_json(const ClipboardChange& change);

// True when some item's url equals the link byte for byte (false for no link).
bool library_has_url(const std::optional<std::string>& link, const std::vector<Item>& items);
void emit_clipboard_changed(platform::AppHandle& app, const ClipboardChange& change);

// One watcher's state: the last text it handled.
class ClipboardWatcher {
 public:
  explicit ClipboardWatcher(CommandContext ctx) : ctx_(std::move(ctx)) {}
  // Takes the text on the clipboard now as seen (the empty text when it cannot be read).
  void start();
  // One cycle after the wait. False when the watcher must end (a poisoned `library_store`).
  bool poll();

 private:
  CommandContext ctx_;
  std::string last_seen_;
};

// The watcher thread's body: start, then a poll every `interval` until `stop` is requested (the
// program never requests it) or the watcher must end.
void clipboard_watcher(CommandContext ctx,
                       std::chrono::milliseconds interval = kClipboardPollInterval,
                       std::stop_token stop = {});

// Starts the watcher on a detached thread of its own, for the rest of the run; fails with
// "failed to spawn thread" when no thread can be started.
Result<void> start_clipboard_watcher(CommandContext ctx);

}  // namespace tessary
