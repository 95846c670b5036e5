#pragma once
// One backup: the library folder into a ZIP in the local backup folder or the WebDAV backup
// folder, chosen by `backupDestination`.
#include <filesystem>
#include <string>

#include "common/result.h"
#include "net/http_client.h"
#include "settings/settings.h"

namespace tessary {

inline constexpr std::string_view kICloudMissing =
    "没有找到 iCloud 云盘，请先在系统设置中登录 iCloud 并打开 iCloud 云盘";

// Writes the backup and gives the summary the page shows ("备份完成，共 {n} 个文件。" or
// "备份完成，共上传 {n} 个文件。"). A local backup is written as "<name>.part" and renamed into
// place once finished; a failure removes it. The WebDAV archive lives in a private temporary
// folder removed on every path, and goes up streamed from its file.
Result<std::string> run_backup(const Settings& settings, const std::filesystem::path& library_dir,
                               const std::string& password, const HttpClient& client);

}  // namespace tessary
