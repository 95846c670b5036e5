#pragma once
// Every road by which a link or a text enters the library: the capture commands, the global
// shortcut, the tray's paste item and the clipboard watcher's automatic mode.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "common/result.h"

namespace tessary {

// Where a capture files a new item; the tags are given to it as they stand.
struct CaptureTarget {
  std::string collection;
  std::vector<std::string> tags;
  bool operator==(const CaptureTarget&) const = default;
};

inline constexpr std::string_view kNoLinkFound = "没有找到链接";
inline constexpr std::string_view kClipboardEmpty = "剪贴板是空的";

// Why a capture failed, for the code that treats the failures apart (the clipboard watcher).
enum class CaptureFailure { NoLink, ClipboardEmpty, NotSaved };
// The id of the captured item, or the failure with its sentence.
using CaptureResult = KindResult<std::string, CaptureFailure>;

// "收件箱" and no tags.
CaptureTarget default_capture_target();
// The quick-capture target: `shortcutCollection` and `shortcutTags`, copied under `library_store`.
CaptureTarget shortcut_capture_target(AppState& state);

// The link in `text` as an item: the id of the item that already has it (a failed one is archived
// again), or of a new pending item whose archive task has been started. Fails with "没有找到链接",
// or with the save failure of items.json (then there is no new item and nothing is archived).
CaptureResult capture_link(const CommandContext& ctx, std::string_view text,
                           const CaptureTarget& target);
// A text with a link is captured as its link; any other text becomes a ready text item.
CaptureResult capture_text(const CommandContext& ctx, std::string_view text,
                           const CaptureTarget& target);
// The clipboard's text through `capture_text`; fails with "剪贴板是空的" when there is none.
CaptureResult capture_clipboard_into(const CommandContext& ctx, const CaptureTarget& target);

// The clipboard text exactly as read, or none when it cannot be read or is blank.
std::optional<std::string> clipboard_text_nonblank(platform::AppHandle& app);

// The global shortcut's handler: on a press, saves the clipboard into the shortcut target and sends
// the outcome as "notice". A release does nothing.
enum class ShortcutState { Pressed, Released };
void on_global_shortcut(const CommandContext& ctx, std::string_view shortcut, ShortcutState state);

}  // namespace tessary
