/*
 * Creates the private temporary folder and removes it when the owning object is destroyed.
 */
#include "sync/backup_private_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tessary {

Result<BackupPrivateDir> BackupPrivateDir::create() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return fail(ec.message());
  std::string pattern = (temp / "tessary-backup-XXXXXX").string();
  // mkdtemp fills in the six X's in place and creates the folder with mode 0700.
  if (!::mkdtemp(pattern.data())) return fail(std::strerror(errno));
  return BackupPrivateDir(pattern);
}

BackupPrivateDir::~BackupPrivateDir() {
  // A moved-from object has an empty path, so it removes nothing.
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tessary
