/*
 * Reads the clipboard as UTF-8 text, retrying while it is busy, and sorts a failure into busy, no
 * text or invalid text.
 */
#include "library/clipboard_reader.h"

#include <chrono>
#include <thread>

#include "common/unicode_text.h"
#include "platform/clipboard.h"

namespace tessary {
namespace {

constexpr int kAttempts = 6;
constexpr auto kRetryWait = std::chrono::milliseconds(5);

}  // namespace

Result<std::string> read_clipboard_text(platform::Clipboard& clipboard) {
  Result<std::optional<std::string>> read = fail(std::string(kClipboardBusy));
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The wait comes only between attempts: six attempts give five waits of 5 ms.
    if (attempt > 0) std::this_thread::sleep_for(kRetryWait);
    read = clipboard.read_text();
    if (read) break;
  }
  if (!read) return fail(std::string(kClipboardBusy));
  if (!*read) return fail(std::string(kClipboardNoText));
  std::string text = std::move(**read);
  // Bytes after the first zero are dropped before the UTF-8 check, so they can never fail the
  // read.
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  if (!is_valid_utf8(text)) return fail(std::string(kClipboardInvalidText));
  return text;
}

}  // namespace tessary
