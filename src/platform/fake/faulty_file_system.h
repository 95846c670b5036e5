#pragma once
// A file system for tests that passes every operation on to the real one (so tests work in real
// temporary folders) unless told to fail: a disk that fills up, short writes, an operation that
// fails with a chosen error, or a program that stops between two operations. It records every call.
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux/posix_file_system.h"

namespace tessary::platform {

enum class FileOperation {
  OpenForReading,
  ReadAt,
  Create,
  Write,
  Sync,
  Close,
  Rename,
  Link,
  Remove,
  Exists,
  SyncFolder,
};

// One call: the operation, the name it was on (for a file's operations, the name it was opened
// by) and, for a rename or a link, the second name.
struct FileCall {
  FileOperation operation;
  std::filesystem::path path;
  std::filesystem::path to;
  bool operator==(const FileCall&) const = default;
};

// Thrown by FaultyFileSystem where the program is made to stop, as if it had been killed there.
struct ProcessStopped {};

class FaultyFileSystem final : public FileSystem {
 public:
  // The disk takes `bytes` more bytes in all: the write that reaches that many is short (takes the
  // rest), every later write fails with `error`.
  void fill_after(std::size_t bytes, int error = ENOSPC);
  // Every write takes at most `bytes` bytes (0: a write takes nothing).
  void limit_writes(std::size_t bytes);
  // Every later call of the operation fails with the error, doing nothing (a close still closes).
  void fail(FileOperation operation, int error);
  // The program stops at the next call of the operation (not Close): that call and every later
  // one throw ProcessStopped, doing nothing, and the open files are closed as the system would.
  void stop_at(FileOperation operation);
  // The same once `passing` calls of the operation have gone through: the program stops at the
  // next one after them.
  void stop_at(FileOperation operation, std::size_t passing);

  std::vector<FileCall> calls() const;
  // The files opened through this file system and not closed yet.
  std::size_t open_files() const;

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
  FileResult<void> sync_folder(const std::filesystem::path& folder) override;

 private:
  // Records the call; throws when the program stops here or has stopped; gives the injected
  // failure, naming `blamed`, when the operation is to fail.
  std::optional<FileError> enter(FileOperation operation, const std::filesystem::path& path,
                                 const std::filesystem::path& to,
                                 const std::filesystem::path& blamed);
  std::optional<FileError> enter(FileOperation operation, const std::filesystem::path& path) {
    return enter(operation, path, {}, path);
  }

  PosixFileSystem real_;
  mutable std::mutex mutex_;
  std::vector<FileCall> calls_;
  std::map<FileOperation, int> failing_;
  std::optional<FileOperation> stop_at_;
  std::size_t stop_passing_ = 0;
  bool stopped_ = false;
  std::optional<std::size_t> disk_room_;
  int disk_full_error_ = ENOSPC;
  std::optional<std::size_t> write_limit_;
  std::set<int> open_;
};

}  // namespace tessary::platform
