#pragma once
// The one reader of the system clipboard as text.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

namespace platform {
class Clipboard;
}

// The failures, which no caller tells apart.
inline constexpr std::string_view kClipboardBusy = "剪贴板被占用";
inline constexpr std::string_view kClipboardNoText = "剪贴板中没有文字";
inline constexpr std::string_view kClipboardInvalidText = "剪贴板中的文字不是有效的 UTF-8";

// The clipboard's text, up to its first zero character. A clipboard that cannot be read is tried
// again after 5 ms, six attempts in all (about 25 ms of waiting), and then gives "busy".
Result<std::string> read_clipboard_text(platform::Clipboard& clipboard);

}  // namespace tessary
