#include "sync/restore_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/percent_decoding.h"
#include "common/regex.h"
#include "common/unicode_text.h"
#include "sync/backup_archive.h"
#include "sync/backup_request.h"
#include "sync/webdav_request.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

bool is_backup_name(std::string_view name) {
  return name.size() >= kBackupNamePrefix.size() && name.starts_with(kBackupNamePrefix) &&
         name.ends_with(".zip") && is_valid_utf8(name);
}

// Every match of the backup name pattern in the listing, in order.
std::vector<std::string_view> backup_names_in(std::string_view listing) {
  static const auto pattern = Regex::compile(R"(tessary-desktop-backup-[0-9]{8}-[0-9]{6}\.zip)");
  std::vector<std::string_view> names;
  if (!pattern) return names;
  pattern->for_each(listing, [&](const RegexMatch& match) {
    names.push_back(listing.substr(match.start(), match.end() - match.start()));
    return true;
  });
  return names;
}

}  // namespace

std::optional<fs::path> latest_local_backup(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (is_backup_name(name) && (!best || name > *best)) best = std::move(name);
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

std::string latest_backup_name(std::string_view first, const std::vector<std::string_view>& rest) {
  std::string_view kept = first;
  for (std::string_view name : rest) {
    if (!(name < kept)) kept = name;
  }
  return std::string(kept);
}

Result<void> download_latest_webdav_backup(const HttpClient& client, const WebDavConfig& target,
                                           const fs::path& download) {
  HttpRequest list = backup_request(target, "PROPFIND", std::string(kBackupFolder) + "/");
  list.headers.emplace_back("Depth", "1");
  list.max_body_bytes = kListingCap.bytes;
  auto listing = client.send_detailed(list);
  if (!listing && listing.error().kind == HttpFailureKind::BodyTooLarge) {
    return fail(std::string(kListingCap.too_large));
  }
  if (!listing) return fail(std::move(listing.error().text));
  if (listing->status == 404) return fail(std::string(kNoWebDavBackup));
  if (auto ok = check_webdav_status(listing->status, "读取备份列表"); !ok) return ok;
  const std::string text = utf8_lossy(listing->body);
  const auto names = backup_names_in(text);
  if (names.empty()) return fail(std::string(kNoWebDavBackup));
  const std::string name =
      latest_backup_name(names.front(), std::vector(names.begin() + 1, names.end()));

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
  if (std::fclose(file) != 0 && write_error.empty() && reply) write_error = std::strerror(errno);
  if (!write_error.empty()) return fail(std::move(write_error));
  if (!reply) return fail(std::move(reply.error()));
  return check_webdav_status(reply->status, "下载备份");
}

}  // namespace tessary
