/*
 * Fills the pass's staging folder with the media of each incoming record, one folder per item id.
 * For every listed file, copy_held_media first tries the library's own copy under the library
 * lock. Only when that copy is not held unchanged does download_media_file stream the file from
 * the server's object folder for the record's media revision. Download failures are collected per
 * record in failed_downloads instead of ending the pass.
 */
#include "sync/incoming_media.h"

#include <optional>
#include <system_error>

#include "app/app_state.h"
#include "library/library_store.h"
#include "platform/file_system.h"
#include "sync/media_files.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace {

// The part after the last slash: "media/x/photo.jpg" gives "photo.jpg"; a path without a slash is
// returned whole.
std::string_view remote_file_name(std::string_view media_path) {
  const auto slash = media_path.rfind('/');
  return slash == std::string_view::npos ? media_path : media_path.substr(slash + 1);
}

// Whether the item is what the entry last recorded: the same fingerprint, where one that cannot be
// made counts as none.
bool unchanged_since_entry(const Item& item, const Entry& entry,
                           const std::filesystem::path& library_dir) {
  auto now = item_fingerprint(item, library_dir);
  const std::optional<std::string> current =
      now ? std::optional<std::string>(std::move(*now)) : std::nullopt;
  return current == entry.fingerprint;
}

enum class LocalCopy { Done, NotHeld };

// Copies the library's file when this device holds the record's media unchanged; decided and
// copied under the library lock.
Result<LocalCopy> copy_held_media(const SyncPass& pass, AppState& state, const Record& record,
                                  const std::string& media_path,
                                  const std::filesystem::path& destination) {
  // The pass's own journal state must hold this item at the very media revision the record names;
  // otherwise the local file is not that media.
  auto entry = pass.own_state.entries.find(record.id);
  if (entry == pass.own_state.entries.end() ||
      entry->second.record.mediaRevision != record.mediaRevision) {
    return LocalCopy::NotHeld;
  }
  auto library = state.library_store->lock();
  // The sync account may have changed since the pass began; the library's files are then not used.
  if (sync_account_key(library->settings) != pass.account_key) return LocalCopy::NotHeld;
  const Item* held = nullptr;
  for (const Item& item : library->items) {
    if (item.id == record.id) {
      held = &item;
      break;
    }
  }
  if (!held || !unchanged_since_entry(*held, entry->second, pass.library_dir)) {
    return LocalCopy::NotHeld;
  }
  std::error_code error;
  std::filesystem::copy_file(pass.library_dir / media_path, destination,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return fail(error.message());
  return LocalCopy::Done;
}

}  // namespace

std::filesystem::path incoming_media_dir(const std::filesystem::path& staging_dir,
                                         std::string_view item_id) {
  return staging_dir / "incoming" / item_id;
}

Result<void> download_media_file(const WebDavTarget& target, std::string_view remote_path,
                                 const std::filesystem::path& destination,
                                 std::uint64_t expected_size) {
  platform::FileSystem& files = platform::file_system();
  auto created = files.create(destination);
  if (!created) return fail(created.error().reason());
  platform::OpenFile file = std::move(*created);
  platform::CloseOnExit closer(files, file);
  std::uint64_t count = 0;
  bool too_long = false;
  std::optional<platform::FileError> write_error;
  auto response = webdav_get(target, remote_path, [&](std::string_view piece) {
    count += piece.size();
    // Checked before writing: with expected_size 100, pieces of 60 and 50 bytes reach 110, so the
    // second piece is never written and the GET is stopped.
    if (count > expected_size) {
      too_long = true;
      return false;
    }
    if (auto written = platform::write_all(files, file, piece); !written) {
      write_error = written.error();
      return false;
    }
    return true;
  });
  // The size and write failures are tested before the response, so their own text is reported for
  // a transfer the callback cut off.
  if (too_long) return fail(std::string(kMediaSizeMismatch));
  if (write_error) return fail(write_error->reason());
  if (!response) return fail(std::move(response.error()));
  // A body that ends early, say 80 of 100 bytes, fails here.
  if (count != expected_size) return fail(std::string(kMediaIncomplete));
  if (auto closed = files.close(file); !closed) return fail(closed.error().reason());
  return {};
}

StepResult download_incoming_media(SyncPass& pass, AppState& state) {
  for (const auto& [id, record] : pass.incoming_records) {
    const std::filesystem::path folder = incoming_media_dir(pass.staging_dir, id);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(error.message());
    for (const auto& [media_path, size] : record.files) {
      const std::string_view name = remote_file_name(media_path);
      const std::filesystem::path destination = folder / name;
      auto local = copy_held_media(pass, state, record, media_path, destination);
      if (!local) return fail(std::move(local.error()));
      if (*local == LocalCopy::Done) continue;
      const std::string remote =
          std::string(kSyncObjects) + "/" + record.mediaRevision + "/" + std::string(name);
      if (auto fetched = download_media_file(pass.target, remote, destination, size); !fetched) {
        // The first failure is kept for this record and its remaining files are skipped; the next
        // record is still processed.
        pass.failed_downloads.emplace(id, std::move(fetched.error()));
        break;
      }
    }
    // Reached once per record, after its files, whether or not a download failed.
    reach_pause_point(&pass.pause_point, "download");
  }
  // The step continues even when downloads failed; those failures stay in failed_downloads.
  return StepEnd::Continue;
}

}  // namespace tessary
