/*
 * Checks that published media (journal entries not dirty and having files) are still on the
 * server, and marks entries dirty again when they are not. The journal is read under the library
 * lock and the HEAD requests run with the lock released. The lock is taken again only to save new
 * marks, once it is checked that the account has not changed.
 */
#include "sync/remote_media_check.h"

#include <charconv>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "library/library_store.h"
#include "sync/journal.h"
#include "sync/media_upload.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace {

enum class Presence { Present, Missing, NotAsked };

// What the server says of one file: present, missing, or "do not ask about this record".
Result<Presence> ask_server(const WebDavTarget& target, const Record& record,
                            const std::string& media_path, std::uint64_t size) {
  auto request = webdav_request(target, "HEAD",
                                std::string(kSyncObjects) + "/" + record.mediaRevision + "/" +
                                    std::string(remote_file_name(media_path)));
  if (!request) return fail(request.error());
  auto response = target.http_client->send(*request);
  if (!response) return fail(response.error());
  const long status = response->status;
  // 405: the server does not answer HEAD, so this record's files are not checked.
  if (status == 405) return Presence::NotAsked;
  if (status == 404) return Presence::Missing;
  if (status < 200 || status > 299) return fail(webdav_status_error(status));
  if (auto length = response->header("Content-Length")) {
    const auto value = content_length_value(*length);
    // A Content-Length that does not parse is ignored; one that differs from the recorded size
    // counts the file as missing.
    if (value && *value != size) return Presence::Missing;
  }
  return Presence::Present;
}

}  // namespace

// Accepts only an optional "+" and then decimal digits that fit in 64 bits: "+42" gives 42, while
// " 42", "42 ", "-1" and "" give nothing.
std::optional<std::uint64_t> content_length_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 32 || u > 126)) return std::nullopt;
  }
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

StepResult verify_remote_media(SyncPass& pass, AppState& state) {
  std::vector<Record> published;
  {
    auto library = state.library_store->lock();
    pass.start_key = sync_account_key(library->settings);
    auto journal = load_journal(pass.library_dir);
    if (!journal) return fail(journal.error());
    if (auto account = journal->accounts.find(pass.start_key); account != journal->accounts.end()) {
      for (const auto& [id, entry] : account->second.entries) {
        if (!entry.media_dirty && !entry.record.files.empty()) published.push_back(entry.record);
      }
    }
  }

  for (const Record& record : published) {
    for (const auto& [media_path, size] : record.files) {
      auto presence = ask_server(pass.target, record, media_path, size);
      if (!presence) return fail(presence.error());
      if (*presence == Presence::Present) continue;
      if (*presence == Presence::Missing) pass.missing_media.insert(record.mediaRevision);
      // One missing file makes the whole media revision dirty, and a NotAsked answer also skips
      // the record's remaining files.
      break;
    }
  }
  if (pass.missing_media.empty()) return StepEnd::Continue;

  auto library = state.library_store->lock();
  // The account changed while the lock was released, so these results belong to another account.
  if (sync_account_key(library->settings) != pass.start_key) return StepEnd::Stop;
  // Reloaded, since the journal may have changed while the lock was released.
  auto journal = load_journal(pass.library_dir);
  if (!journal) return fail(journal.error());
  if (auto account = journal->accounts.find(pass.start_key); account != journal->accounts.end()) {
    for (auto& [id, entry] : account->second.entries) {
      // Every entry with a missing media revision is marked, not only the one asked about.
      if (pass.missing_media.contains(entry.record.mediaRevision)) entry.media_dirty = true;
    }
  }
  if (auto saved = save_journal(pass.library_dir / kJournalFileName, *journal); !saved) {
    return fail(saved.error());
  }
  return StepEnd::Continue;
}

}  // namespace tessary
