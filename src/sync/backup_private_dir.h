#pragma once
// A folder of this user's alone (mode 0700) in the system's temporary folder for the archive of
// one backup or restore, removed with everything in it when the object goes.
#include <filesystem>

#include "common/result.h"

namespace tessary {

class BackupPrivateDir {
 public:
  // Fails with the system's text.
  static Result<BackupPrivateDir> create();
  BackupPrivateDir(BackupPrivateDir&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  BackupPrivateDir& operator=(BackupPrivateDir&&) = delete;
  BackupPrivateDir(const BackupPrivateDir&) = delete;
  ~BackupPrivateDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit BackupPrivateDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tessary
