/*
 * Builds the sync account key, fresh device states and the journal's JSON text, and loads and
 * saves sync-state.json, loading through the strict journal reader.
 */
#include "sync/sync_state.h"

#include "common/json_text.h"
#include "common/unicode_text.h"
#include "library/new_item.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "sync/sync_json_reader.h"

namespace tessary {
namespace {

void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    // An absent fingerprint is written as null, as in a tombstone's entry.
    out += "null";
  }
}

}  // namespace

std::string sync_account_key(const Settings& settings) {
  if (settings.syncProvider == "icloud") return "icloud-drive-v1";
  std::string_view address = trim_unicode(settings.webdavAddress);
  while (address.ends_with('/')) address.remove_suffix(1);
  std::string key(address);
  key += '\n';
  key += settings.webdavUsername;
  return key;
}

DeviceState new_device_state() {
  return DeviceState{new_uuid_v4(), {}};
}

std::string journal_text(const Journal& journal) {
  // Growing a text of tens of MB step by step copies it over and over: reserve a close estimate.
  std::size_t estimate = 64;
  for (const auto& [key, state] : journal.accounts) {
    for (const auto& [id, entry] : state.entries) {
      // E.g. 1,000 entries with 64-character fingerprints reserve 64 + 1,000 × (128 + 512) =
      // 640,064 bytes.
      estimate += 2 * (entry.fingerprint ? entry.fingerprint->size() : 0) + 512;
    }
  }
  std::string out;
  out.reserve(estimate);
  out += "{\"accounts\":{";
  bool first_account = true;
  // Maps iterate in key order, so the same journal always gives the same text.
  for (const auto& [key, state] : journal.accounts) {
    if (!first_account) out += ',';
    first_account = false;
    append_json_string(out, key);
    out += ":{\"device\":";
    append_json_string(out, state.device);
    out += ",\"entries\":{";
    bool first_entry = true;
    for (const auto& [id, entry] : state.entries) {
      if (!first_entry) out += ',';
      first_entry = false;
      append_json_string(out, id);
      out += ":{\"record\":";
      serialize_record(out, entry.record);
      out += ",\"fingerprint\":";
      append_optional_text(out, entry.fingerprint);
      out += ",\"media_fingerprint\":";
      append_optional_text(out, entry.media_fingerprint);
      out += entry.media_dirty ? ",\"media_dirty\":true}" : ",\"media_dirty\":false}";
    }
    out += "}}";
  }
  out += "}}";
  return out;
}

Result<Journal> load_journal(const std::filesystem::path& library_dir) {
  auto bytes = platform::read_whole_file(library_dir / kJournalFileName);
  if (!bytes) return fail(bytes.error().reason());
  // A successful read with no value means there is no file: the journal starts empty instead of
  // failing.
  if (!*bytes) return Journal{};
  auto journal = parse_journal(**bytes);
  if (!journal) return fail(with_cause("无法读取同步状态", journal.error()));
  return journal;
}

Result<void> save_journal(const std::filesystem::path& path, const Journal& journal) {
  if (auto written = platform::write_file_atomically(path, journal_text(journal)); !written) {
    return fail(written.error().reason());
  }
  return {};
}

}  // namespace tessary
