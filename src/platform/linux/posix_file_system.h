#pragma once
// The file system of the running system, through the POSIX calls (open, pread, write, fsync,
// rename, link, unlink, lstat). Interrupted calls are made again.
#include "platform/file_system.h"

namespace tessary::platform {

class PosixFileSystem final : public FileSystem {
 public:
  FileResult<std::optional<OpenFile>> open_for_reading(const std::filesystem::path& path) override;
  FileResult<std::size_t> read_at(const OpenFile& file, char* into, std::size_t size,
                                  std::uint64_t offset) override;
  FileResult<OpenFile> create(const std::filesystem::path& path) override;
  FileResult<OpenFile> create_new(const std::filesystem::path& path) override;
  FileResult<std::size_t> write(const OpenFile& file, std::string_view bytes) override;
  FileResult<void> sync(const OpenFile& file) override;
  FileResult<void> close(OpenFile& file) override;
  FileResult<void> rename(const std::filesystem::path& from,
                          const std::filesystem::path& to) override;
  FileResult<void> link(const std::filesystem::path& from,
                        const std::filesystem::path& to) override;
  FileResult<void> remove(const std::filesystem::path& path) override;
  FileResult<bool> exists(const std::filesystem::path& path) override;
  // A file system that cannot sync folders (EINVAL) counts as synced.
  FileResult<void> sync_folder(const std::filesystem::path& folder) override;
};

}  // namespace tessary::platform
