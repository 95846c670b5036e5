#include "platform/file_system.h"

#include <atomic>

#include "platform/linux/posix_file_system.h"

namespace tessary::platform {
namespace {

std::atomic<FileSystem*> replacement{nullptr};

}  // namespace

FileSystem& file_system() {
  if (FileSystem* files = replacement.load(std::memory_order_acquire)) return *files;
  static PosixFileSystem real;
  return real;
}

ScopedFileSystem::ScopedFileSystem(FileSystem& files)
    : previous_(replacement.exchange(&files, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() {
  replacement.store(previous_, std::memory_order_release);
}

}  // namespace tessary::platform
