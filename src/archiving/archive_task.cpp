#include "archiving/archive_task.h"

#include <array>

#include "app/app_state.h"
#include "app/page_events.h"
#include "app/secrets.h"
#include "archiving/media_download.h"
#include "archiving/note_counts.h"
#include "archiving/page_fetch.h"
#include "archiving/picture_copies.h"
#include "export/obsidian_note.h"
#include "library/hashtags.h"
#include "library/item_commands.h"
#include "library/library_store.h"
#include "library/media_dir.h"
#include "library/picture_dir.h"
#include "library/platform_name.h"
#include "net/http_client.h"
#include "platform/app_handle.h"
#include "settings/settings.h"

namespace tessary {
namespace {

constexpr std::string_view kLoginRequired = "该网站需要登录后才能查看";
constexpr std::string_view kXiaohongshuLogin =
    "小红书拒绝了当前请求（可能需要登录或触发访问限制）。请在「高级设置」导入本人小红书 Cookies "
    "后重试；Cookies 保存在本机凭据存储。";

constexpr std::array<std::string_view, 3> kCookieSecrets{"x-cookies", "instagram-cookies",
                                                         "xiaohongshu-cookies"};

// What the task reads of the library once, at its start.
struct Snapshot {
  Settings settings;
  std::filesystem::path library_dir;
  std::optional<std::filesystem::path> media_dir;
};

Snapshot take_snapshot(LibraryStore& store, std::string_view id) {
  auto library = store.lock();
  return Snapshot{library->settings, library->library_dir,
                  item_media_dir(library->library_dir, id)};
}

bool still_in_library(LibraryStore& store, std::string_view id) {
  auto library = store.lock();
  return find_item(*library, id) != nullptr;
}

// The login walls, the rule and the note, under the read lock of the rules.
ArchiveOutcome read_note(SiteRules& site_rules, const FetchedPage& page) {
  ArchiveOutcome outcome;
  auto rules = site_rules.read();
  for (const std::string& wall : rules->interstitial_hosts) {
    if (page.host.ends_with(wall)) {
      outcome.error = std::string(kLoginRequired);
      return outcome;
    }
  }
  if (page.final_url.find("/website-login/") != std::string::npos) {
    outcome.error = std::string(kXiaohongshuLogin);
    return outcome;
  }
  outcome.note =
      extract_note(page.final_url, page.host, page.body, find_site_rule(*rules, page.host));
  return outcome;
}

}  // namespace

const SiteRule* find_site_rule(const Rules& rules, std::string_view host) {
  for (const SiteRule& rule : rules.sites) {
    for (const std::string& entry : rule.hosts) {
      if (host_matches(host, entry)) return &rule;
    }
  }
  return nullptr;
}

ArchivedItem update_archived_item(LibraryStore& store, std::string_view id,
                                  ArchiveOutcome outcome) {
  ArchivedItem end;
  store.media_sizes().forget(id);  // the downloads may have rewritten the item's media folder
  auto saved = store.change([&](LibraryData& library) -> Result<LibraryChange> {
    Item* item = find_item(library, id);
    if (!item) return LibraryChange::none();
    // A note already archived is not given up for a page that cannot be read now.
    if (outcome.error && item->status == ItemStatus::Ready) {
      end.kept_ready = std::move(outcome.error);
      return LibraryChange::none();
    }
    const std::size_t index = static_cast<std::size_t>(item - library.items.data());
    Item before = *item;
    if (outcome.error) {
      item->status = ItemStatus::Failed;
      item->error = std::move(outcome.error);
    } else {
      ExtractedNote& note = outcome.note;
      if (!note.title.empty()) item->title = std::move(note.title);
      item->text = std::move(note.text);
      item->author = std::move(note.author);
      item->sourceName = platform_name(note.host);
      item->assets = std::move(outcome.assets);
      if (outcome.counts) {
        item->likeCount = std::move(outcome.counts->likes);
        item->commentCount = std::move(outcome.counts->comments);
      }
      item->status = ItemStatus::Ready;
      item->error.reset();
      end.ready = *item;
    }
    // A failed save leaves the item as items.json has it: pending, failed at the next start.
    return items_change(ChangedItems::item(item->id),
                        [index, before = std::move(before)](LibraryData& l) mutable {
                          l.items[index] = std::move(before);
                        });
  });
  if (!saved) end.ready.reset();
  return end;
}

void archive_item(platform::AppHandle& app, const std::shared_ptr<AppState>& state,
                  const std::string& id, const std::string& url) {
  LibraryStore& store = *state->library_store;
  const Snapshot snapshot = take_snapshot(store, id);
  std::array<std::optional<std::string>, kCookieSecrets.size()> cookies;
  for (std::size_t i = 0; i < kCookieSecrets.size(); ++i) {
    cookies[i] = read_secret(app.credentials(), kCookieSecrets[i]);
  }
  const CookieLookup lookup = [&](std::string_view secret) -> std::optional<std::string> {
    for (std::size_t i = 0; i < kCookieSecrets.size(); ++i) {
      if (kCookieSecrets[i] == secret) return cookies[i];
    }
    return std::nullopt;
  };

  ArchiveOutcome outcome;
  auto page = fetch_page(*state->web_client, url, lookup);
  if (!page) {
    outcome.error = std::move(page.error());
  } else {
    outcome = read_note(*state->site_rules, *page);
    page->body = {};
  }
  if (!outcome.error) {
    const Settings& settings = snapshot.settings;
    if (settings.stripHashtags) outcome.note.text = clean_hashtags(outcome.note.text);
    // An item deleted while its page was fetched gets no media folder back.
    if (!still_in_library(store, id)) return;
    if (settings.downloadMedia && snapshot.media_dir) {
      outcome.assets = download_assets(*state->web_client, outcome.note, *snapshot.media_dir,
                                       snapshot.library_dir, settings.saveLiveVideo);
    }
    // The note's like and comment counts; when they are not fetched the item keeps its own.
    outcome.counts =
        archive_note_counts(*state->web_client, app.credentials(), settings.commentsEnabled, url);
  }

  ArchivedItem end = update_archived_item(store, id, std::move(outcome));
  // A ready item that keeps what it had shows no failure: the pages are told in a notice.
  if (end.kept_ready) notify_ui(app, *end.kept_ready);
  if (!end.ready) return;
  const Item& ready = *end.ready;
  const Settings& settings = snapshot.settings;
  if (settings.autoSaveImages) {
    if (auto folder = default_image_dir(app, settings.saveImagesDir)) {
      copy_item_images(ready, snapshot.library_dir, *folder);
    }
  }
  // The note in the Obsidian vault, when the settings ask for it; a failure reaches the pages.
  if (settings.obsidianAutoImport && settings.obsidianMode == "files" &&
      !settings.obsidianVaultDir.empty()) {
    auto note = write_obsidian_note(ready, snapshot.library_dir, settings.obsidianVaultDir);
    if (!note) notify_ui(app, note.error());
  }
}

}  // namespace tessary
