/*
 * Finds the newest backup, either in a local folder or on a WebDAV server. For names that follow
 * the stamp pattern, byte order is time order, so the greatest name is the newest. The local
 * search keeps the greatest file name with the backup prefix and ".zip". The WebDAV path streams a
 * PROPFIND listing through NewestBackupName, which picks names out of the raw body without parsing
 * it. It then downloads the chosen file with GET into the given path.
 */
#include "sync/restore_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/unicode_text.h"
#include "sync/backup_archive.h"
#include "sync/backup_request.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

// A folder listing of every entry's properties (the request names none), about 770 bytes a backup
// as Apache writes it; it is scanned as it arrives, so this bounds only the time taken.
constexpr BodyCap kBackupListingCap{std::uint64_t{48} << 20, "WebDAV 文件列表过大（超过 48 MB）"};
// The prefix, eight digits, '-', six digits and ".zip": for a prefix of p bytes, a name is p + 19
// bytes.
constexpr std::size_t kBackupNameSize = kBackupNamePrefix.size() + 8 + 1 + 6 + 4;

// Looser than the stamp pattern: any valid UTF-8 name with the prefix and ".zip" counts in a local
// folder.
bool is_backup_name(std::string_view name) {
  return name.size() >= kBackupNamePrefix.size() && name.starts_with(kBackupNamePrefix) &&
         name.ends_with(".zip") && is_valid_utf8(name);
}

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the text is one whole name of the backup name pattern.
bool matches_backup_pattern(std::string_view text) {
  const std::size_t stamp = kBackupNamePrefix.size();
  return text.size() == kBackupNameSize && text.starts_with(kBackupNamePrefix) &&
         all_digits(text.substr(stamp, 8)) && text[stamp + 8] == '-' &&
         all_digits(text.substr(stamp + 9, 6)) && text.ends_with(".zip");
}

}  // namespace

std::optional<fs::path> latest_local_backup(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  // A failed increment ends the scan, but the best name found so far is kept.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // The greatest name by byte comparison wins.
    if (is_backup_name(name) && (!best || name > *best)) best = std::move(name);
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

void NewestBackupName::add(std::string_view piece) {
  // The carry is put in front, so a name split across two body pieces is seen whole.
  const std::string text = carry_ + std::string(piece);
  // A name cannot hold its own first letter again, so every name starts where the prefix does.
  std::vector<std::string_view> found;
  std::size_t at = text.find(kBackupNamePrefix);
  // Stops once fewer bytes than a whole name remain after the match; those bytes go into the
  // carry.
  for (; at != std::string::npos && text.size() - at >= kBackupNameSize;
       at = text.find(kBackupNamePrefix, at + 1)) {
    const std::string_view name = std::string_view(text).substr(at, kBackupNameSize);
    if (matches_backup_pattern(name)) found.push_back(name);
  }
  if (!found.empty()) {
    // The newest name from earlier pieces competes with this piece's names.
    newest_ = newest_ ? latest_backup_name(*newest_, found)
                      : latest_backup_name(found.front(), {found.begin() + 1, found.end()});
  }
  // What could still begin a name: less than a name's length, so a name is never found twice.
  carry_ = text.substr(text.size() - std::min(text.size(), kBackupNameSize - 1));
}

std::string latest_backup_name(std::string_view first, const std::vector<std::string_view>& rest) {
  std::string_view kept = first;
  for (std::string_view name : rest) {
    // A later name that ties with the kept one replaces it, which changes nothing since the text
    // is the same.
    if (!(name < kept)) kept = name;
  }
  return std::string(kept);
}

Result<void> download_latest_webdav_backup(const HttpClient& client, const WebDavConfig& target,
                                           const fs::path& download) {
  // Depth 1 lists only the direct children of the backup folder.
  HttpRequest list = backup_request(target, "PROPFIND", std::string(kBackupFolder) + "/");
  list.headers.emplace_back("Depth", "1");
  list.max_body_bytes = kBackupListingCap.bytes;
  NewestBackupName newest;
  // Each piece is scanned as it arrives and none is kept, so memory use does not grow with the
  // listing's length.
  list.body_sink = [&](std::string_view piece) {
    newest.add(piece);
    return true;
  };
  auto listing = client.send_detailed(list);
  // A listing over the cap is told apart from other transport failures so that the size message is
  // given.
  if (!listing && listing.error().kind == HttpFailureKind::BodyTooLarge) {
    return fail(std::string(kBackupListingCap.too_large));
  }
  if (!listing) return fail(std::move(listing.error().text));
  // A missing backup folder gives the same message as a listing that holds no backup name.
  if (listing->status == 404) return fail(std::string(kNoWebDavBackup));
  if (auto ok = check_webdav_status(listing->status, "读取备份列表"); !ok) return ok;
  if (!newest.name()) return fail(std::string(kNoWebDavBackup));
  const std::string name = *newest.name();

  // The file is created only once a name is known, so when there is no backup, no file is made.
  std::FILE* file = std::fopen(download.c_str(), "wb");
  if (!file) return fail(std::strerror(errno));
  std::string write_error;
  HttpRequest get = backup_request(target, "GET", std::string(kBackupFolder) + "/" + name);
  get.body_sink = [&](std::string_view chunk) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size()) return true;
    write_error = std::strerror(errno);
    return false;
  };
  auto reply = client.send(get);
  // An fclose error counts only when no write failed and the request succeeded, so the first
  // failure is the one given.
  if (std::fclose(file) != 0 && write_error.empty() && reply) write_error = std::strerror(errno);
  if (!write_error.empty()) return fail(std::move(write_error));
  if (!reply) return fail(std::move(reply.error()));
  return check_webdav_status(reply->status, "下载备份");
}

}  // namespace tessary
