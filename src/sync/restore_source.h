#pragma once
// Finding the newest backup: in the local backup folder, or in the WebDAV backup folder's listing
// (downloaded into a file).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "net/http_client.h"
#include "sync/webdav_target.h"

namespace tessary {

inline constexpr std::string_view kNoWebDavBackup = "WebDAV 上还没有备份";

// The folder's entry with the greatest qualifying name (valid UTF-8, "tessary-desktop-backup-"
// ... ".zip", letter case exact); none when there is none or the folder cannot be listed.
std::optional<std::filesystem::path> latest_local_backup(const std::filesystem::path& folder);

// The greatest of the matches, compared byte by byte; `rest` may be empty.
std::string latest_backup_name(std::string_view first, const std::vector<std::string_view>& rest);

// The greatest backup name ("tessary-desktop-backup-" 8 digits "-" 6 digits ".zip", sought
// anywhere in the raw text) of a listing given in pieces as it arrives, names split between pieces
// included. It keeps that name and the last few bytes of the text, never the listing.
class NewestBackupName {
 public:
  void add(std::string_view piece);
  const std::optional<std::string>& name() const { return newest_; }

 private:
  std::string carry_;  // the text's end, shorter than a name: the start of a name not yet whole
  std::optional<std::string> newest_;
};

// Lists the WebDAV backup folder (PROPFIND, Depth 1, no body), picks the newest backup name in the
// raw listing as it arrives (up to 48 MiB: "WebDAV 文件列表过大（超过 48 MB）", about 60,000
// backups as Apache lists them) and writes that backup to `download` as it arrives. Errors: the
// client's text, "WebDAV 上还没有备份", the status texts of `check_webdav_status`, or the file
// system's text.
Result<void> download_latest_webdav_backup(const HttpClient& client, const WebDavConfig& target,
                                           const std::filesystem::path& download);

}  // namespace tessary
