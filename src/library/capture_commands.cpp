// The capture commands of the pages: `capture`, `capture_clipboard`, `capture_shortcut` and
// `clipboard_text`.
#include "app/app_state.h"
#include "common/unicode_text.h"
#include "library/capture.h"
#include "library/library_command_lists.h"

namespace tessary {
namespace {

// The reply is the found or new item's id as a JSON string; on failure only the sentence is kept
// and the failure kind is dropped.
Result<Json> id_reply(CaptureResult id) {
  if (!id) return fail(std::move(id.error().text));
  return Json(std::move(*id));
}

Result<Json> capture_command(const CommandContext& ctx, const Args& args) {
  auto text = args.text("text");
  if (!text) return fail(text.error());
  return id_reply(capture_link(ctx, *text, default_capture_target()));
}

Result<Json> capture_clipboard_command(const CommandContext& ctx, const Args&) {
  return id_reply(capture_clipboard_into(ctx, default_capture_target()));
}

Result<Json> capture_shortcut_command(const CommandContext& ctx, const Args& args) {
  auto text = args.text("text");
  if (!text) return fail(text.error());
  // A blank text fails here with the clipboard-empty sentence rather than becoming an empty text
  // item. The shortcut target is read under library_store only after this check.
  if (trim_unicode(*text).empty()) return fail(std::string(kClipboardEmpty));
  CaptureTarget target = shortcut_capture_target(*ctx.state);
  return id_reply(capture_text(ctx, *text, target));
}

Result<Json> clipboard_text_command(const CommandContext& ctx, const Args&) {
  auto text = clipboard_text_nonblank(ctx.app);
  // A clipboard with no readable nonblank text replies null instead of failing.
  if (!text) return Json(nullptr);
  return Json(std::move(*text));
}

// The two commands that take their text as an argument run InOrder, and the two that read the
// clipboard run on Main.
constexpr CommandSpec kCaptureCommands[] = {
    {"capture", Runs::InOrder, capture_command},
    {"capture_clipboard", Runs::Main, capture_clipboard_command},
    {"capture_shortcut", Runs::InOrder, capture_shortcut_command},
    {"clipboard_text", Runs::Main, clipboard_text_command},
};

}  // namespace

std::span<const CommandSpec> capture_commands() {
  return kCaptureCommands;
}

}  // namespace tessary
