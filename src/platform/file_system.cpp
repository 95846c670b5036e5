/*
 * Picks the file system in use and builds whole-file writes on top of it. file_system returns the
 * one a ScopedFileSystem has put in place, or else a PosixFileSystem made on first need. write_all
 * calls write until every byte is taken, and write_new_file creates, fills and closes a file
 * through it.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/linux/posix_file_system.h"

namespace tessary::platform {
namespace {

// Null means the real file system is in use; only ScopedFileSystem changes it.
std::atomic<FileSystem*> replacement{nullptr};

}  // namespace

FileSystem& file_system() {
  if (FileSystem* files = replacement.load(std::memory_order_acquire)) return *files;
  static PosixFileSystem real;
  return real;
}

FileResult<void> write_all(FileSystem& files, const OpenFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = files.write(file, bytes);
    if (!written) return std::unexpected(std::move(written.error()));
    // A write that takes nothing would take nothing again.
    if (*written == 0) return file_failure(file.path, EIO);
    // The min keeps remove_prefix inside the view even if a write reports more than it was given.
    bytes.remove_prefix(std::min(*written, bytes.size()));
  }
  return {};
}

FileResult<void> write_new_file(FileSystem& files, const std::filesystem::path& path,
                                std::string_view bytes) {
  auto file = files.create_new(path);
  if (!file) return std::unexpected(std::move(file.error()));
  CloseOnExit closer(files, *file);
  if (auto written = write_all(files, *file, bytes); !written) return written;
  // The close's own failure is returned. Because close leaves the descriptor at -1 either way, the
  // CloseOnExit above does not close a second time.
  return files.close(*file);
}

ScopedFileSystem::ScopedFileSystem(FileSystem& files)
    : previous_(replacement.exchange(&files, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() {
  replacement.store(previous_, std::memory_order_release);
}

}  // namespace tessary::platform
