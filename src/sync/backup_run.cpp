/*
 * Runs one backup to the chosen destination. run_backup makes the file name once and fails at once
 * for iCloud. Any other destination besides webdav counts as local. A local backup is written to a
 * .part file that is renamed on success. A WebDAV backup is written into a private temporary
 * folder, uploaded, and removed when that folder object goes out of scope.
 */
#include "sync/backup_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "sync/backup_archive.h"
#include "sync/backup_private_dir.h"
#include "sync/backup_request.h"
#include "sync/webdav_target.h"

namespace tessary {
namespace fs = std::filesystem;
namespace {

Result<std::string> backup_to_folder(const std::string& folder, const fs::path& library_dir,
                                     const std::string& name) {
  // An unset local folder fails before any file is touched.
  if (folder.empty()) return fail("请先选择备份文件夹");
  const fs::path target = fs::path(folder) / name;
  fs::path part = target;
  part += ".part";
  auto written = write_backup_zip(library_dir, part);
  std::error_code ec;
  // The rename runs only after a complete archive, so the final name never shows a partial file.
  if (written) fs::rename(part, target, ec);
  if (!written || ec) {
    std::error_code ignored;
    // Cleanup errors are ignored; the archive's error is reported ahead of the rename's.
    fs::remove(part, ignored);
    if (!written) return fail(std::move(written.error()));
    return fail(ec.message());
  }
  return "备份完成，共 " + std::to_string(*written) + " 个文件。";
}

Result<void> upload(const HttpClient& client, const WebDavConfig& target, const fs::path& archive,
                    const std::string& name) {
  std::FILE* file = std::fopen(archive.c_str(), "rb");
  if (!file) return fail(std::strerror(errno));
  std::error_code ec;
  // The body is streamed from the open file with this length rather than read into memory here.
  const auto size = fs::file_size(archive, ec);
  if (ec) {
    std::fclose(file);
    return fail(ec.message());
  }
  HttpRequest put = backup_request(target, "PUT", std::string(kBackupFolder) + "/" + name);
  put.body_file = file;
  put.body_file_size = size;
  auto reply = client.send(put);
  // The file is closed right after sending, before the status is checked.
  std::fclose(file);
  if (!reply) return fail(with_cause("上传失败", reply.error()));
  return check_webdav_status(reply->status, "上传");
}

Result<std::string> backup_to_webdav(const Settings& settings, const fs::path& library_dir,
                                     const std::string& password, const HttpClient& client,
                                     const std::string& name) {
  auto temp = BackupPrivateDir::create();
  if (!temp) return fail(std::move(temp.error()));
  const fs::path archive = temp->path() / name;
  auto written = write_backup_zip(library_dir, archive);
  if (!written) return fail(std::move(written.error()));
  // The archive is already written when the configuration is resolved, so a bad configuration
  // fails only after that work.
  auto target = resolve_webdav_config(settings, password);
  if (!target) return fail(std::move(target.error()));
  // The folder may exist already; only the upload's answer counts.
  (void)client.send(backup_request(*target, "MKCOL", kBackupFolder));
  if (auto sent = upload(client, *target, archive, name); !sent) return fail(sent.error());
  return "备份完成，共上传 " + std::to_string(*written) + " 个文件。";
}

}  // namespace

Result<std::string> run_backup(const Settings& settings, const fs::path& library_dir,
                               const std::string& password, const HttpClient& client) {
  const std::string name = backup_file_stamp();
  // An iCloud destination always fails here with the fixed text, before any archive is written.
  if (settings.backupDestination == "icloud") return fail(std::string(kICloudMissing));
  if (settings.backupDestination == "webdav") {
    return backup_to_webdav(settings, library_dir, password, client, name);
  }
  return backup_to_folder(settings.backupLocalDir, library_dir, name);
}

}  // namespace tessary
