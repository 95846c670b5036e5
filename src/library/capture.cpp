/*
 * Turns links and texts into library items. capture_link looks the link up by exact url inside one
 * library_store change, then either reuses the existing item or appends a new pending one.
 * Archiving starts only after that change returns, because start_archive needs library_store
 * released. capture_text sends any text holding a link to capture_link and otherwise stores a
 * ready text item titled by its first nonblank line. The clipboard paths read through
 * clipboard_text_nonblank into capture_text, and the global shortcut reports the outcome through
 * notify_ui.
 */
#include "library/capture.h"
#include "app/page_events.h"

#include <algorithm>

#include "app/app_state.h"
#include "common/unicode_text.h"
#include "library/archive_start.h"
#include "library/clipboard_reader.h"
#include "library/hashtags.h"
#include "library/library_files.h"
#include "library/library_store.h"
#include "library/link.h"
#include "library/new_item.h"
#include "library/platform_name.h"
#include "platform/app_handle.h"
#include "url/url.h"

namespace tessary {
namespace {

constexpr std::string_view kTextSourceName = "文字";
constexpr std::size_t kTitleChars = 40;

// The first line that is not blank, trimmed and cut to 40 characters; "文字" when there is none.
std::string text_item_title(std::string_view text) {
  std::size_t start = 0;
  // The condition start <= size lets a final empty line be tried once and then stops. For "\n\n
  // hi" two blank lines are skipped and "hi" is returned.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim_unicode(text.substr(start, end - start));
    if (!line.empty()) return std::string(first_chars(line, kTitleChars));
    start = end + 1;
  }
  return std::string(kTextSourceName);
}

}  // namespace

CaptureTarget default_capture_target() {
  return CaptureTarget{"收件箱", {}};
}

CaptureTarget shortcut_capture_target(AppState& state) {
  auto library = state.library_store->lock();
  return CaptureTarget{library->settings.shortcutCollection, library->settings.shortcutTags};
}

CaptureResult capture_link(const CommandContext& ctx, std::string_view text,
                           const CaptureTarget& target) {
  auto link = extract_link(text);
  if (!link) return fail(CaptureFailure::NoLink, std::string(kNoLinkFound));
  auto url = parse_url(*link);
  std::string host = url ? url->host_text() : std::string();

  std::string id;
  bool archive = false;
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    auto& items = library.items;
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const Item& item) { return item.url == *link; });
    if (found != items.end()) {
      id = found->id;
      // A known link is never added twice; its item is archived again only when its status is
      // Failed, and the change names no item.
      archive = found->status == ItemStatus::Failed;
      return LibraryChange::none();
    }
    Item item = new_item(*link, platform_name(host));
    item.collection = target.collection;
    item.tags = target.tags;
    id = item.id;
    items.push_back(std::move(item));
    archive = true;
    // The undo pops from the back, where the push just left the new item.
    return items_change(ChangedItems::item(id), [](LibraryData& l) { l.items.pop_back(); });
  });
  if (!saved) return fail(CaptureFailure::NotSaved, std::move(saved.error()));
  // Only a saved change starts archiving, so a failed save never sets an archive running for an
  // item that was taken back.
  if (archive) start_archive(ctx, id, *link);
  return id;
}

CaptureResult capture_text(const CommandContext& ctx, std::string_view text,
                           const CaptureTarget& target) {
  if (extract_link(text)) return capture_link(ctx, text, target);

  Item item = new_item("", kTextSourceName);
  item.title = text_item_title(text);
  item.text = std::string(trim_unicode(text));
  item.status = ItemStatus::Ready;
  item.collection = target.collection;
  item.tags = target.tags;
  std::string id = item.id;
  auto saved = ctx.state->library_store->change([&](LibraryData& library) -> Result<LibraryChange> {
    // stripHashtags is read inside the change, so the setting in force when the item is saved
    // decides the cleaning.
    if (library.settings.stripHashtags) item.text = clean_hashtags(item.text);
    library.items.push_back(std::move(item));
    return items_change(ChangedItems::item(id), [](LibraryData& l) { l.items.pop_back(); });
  });
  if (!saved) return fail(CaptureFailure::NotSaved, std::move(saved.error()));
  return id;
}

std::optional<std::string> clipboard_text_nonblank(platform::AppHandle& app) {
  auto text = read_clipboard_text(app.clipboard());
  // Blank means nothing but white space once trimmed; the text returned keeps its white space.
  if (!text || trim_unicode(*text).empty()) return std::nullopt;
  return std::move(*text);
}

CaptureResult capture_clipboard_into(const CommandContext& ctx, const CaptureTarget& target) {
  auto text = clipboard_text_nonblank(ctx.app);
  if (!text) return fail(CaptureFailure::ClipboardEmpty, std::string(kClipboardEmpty));
  return capture_text(ctx, *text, target);
}

void on_global_shortcut(const CommandContext& ctx, std::string_view, ShortcutState state) {
  if (state != ShortcutState::Pressed) return;
  CaptureTarget target = shortcut_capture_target(*ctx.state);
  auto saved = capture_clipboard_into(ctx, target);
  // A failure sends its own sentence, e.g. the clipboard-empty one when nothing nonblank was read.
  notify_ui(ctx.app, saved ? std::string_view("已保存剪贴板内容") : saved.error().text);
}

}  // namespace tessary
