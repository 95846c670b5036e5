/*
 * Implements FileSystem with POSIX calls on the descriptor each OpenFile holds. Opening, reading,
 * writing and syncing go through again_if_interrupted, so a call cut short by a signal (EINTR) is
 * made again; close, rename, link, unlink and lstat are made once. Every failure becomes
 * file_failure with a path and the errno of the failed call. Writing, syncing a file and syncing
 * its folder are separate calls, so the caller sets their order.
 */
#include "platform/linux/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace tessary::platform {
namespace {

// Makes the call again while it is interrupted by a signal; gives its last result.
template <class Call>
auto again_if_interrupted(Call call) {
  for (;;) {
    auto result = call();
    // Only a negative result with errno EINTR repeats; any other error returns at once with errno
    // untouched, and the callers read it right after.
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

FileResult<std::optional<OpenFile>> PosixFileSystem::open_for_reading(
    const std::filesystem::path& path) {
  const int fd = again_if_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    // A missing file is an empty optional, not a failure; other errors such as EACCES fail.
    if (errno == ENOENT) return std::optional<OpenFile>{};
    return file_failure(path, errno);
  }
  OpenFile file{fd, path, std::nullopt};
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    (void)close(file);
    return file_failure(path, error);
  }
  // Only regular files get a size; pipes and devices keep none.
  if (S_ISREG(info.st_mode)) file.size = static_cast<std::uint64_t>(info.st_size);
  return std::optional<OpenFile>(std::move(file));
}

FileResult<std::size_t> PosixFileSystem::read_at(const OpenFile& file, char* into, std::size_t size,
                                                 std::uint64_t offset) {
  // pread leaves the file position alone; it can give fewer than size bytes, and 0 at the end of
  // the file.
  const ssize_t n = again_if_interrupted(
      [&] { return ::pread(file.descriptor, into, size, static_cast<off_t>(offset)); });
  if (n < 0) return file_failure(file.path, errno);
  return static_cast<std::size_t>(n);
}

FileResult<OpenFile> PosixFileSystem::create(const std::filesystem::path& path) {
  const int fd = again_if_interrupted(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); });
  if (fd < 0) return file_failure(path, errno);
  return OpenFile{fd, path, std::nullopt};
}

FileResult<OpenFile> PosixFileSystem::create_new(const std::filesystem::path& path) {
  const int fd = again_if_interrupted(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); });
  if (fd < 0) return file_failure(path, errno);
  return OpenFile{fd, path, std::nullopt};
}

FileResult<std::size_t> PosixFileSystem::write(const OpenFile& file, std::string_view bytes) {
  // One write call: it may take fewer bytes than given, and the returned count tells the caller
  // where to go on.
  const ssize_t n =
      again_if_interrupted([&] { return ::write(file.descriptor, bytes.data(), bytes.size()); });
  if (n < 0) return file_failure(file.path, errno);
  return static_cast<std::size_t>(n);
}

FileResult<void> PosixFileSystem::sync(const OpenFile& file) {
  if (again_if_interrupted([&] { return ::fsync(file.descriptor); }) != 0) {
    return file_failure(file.path, errno);
  }
  return {};
}

FileResult<void> PosixFileSystem::close(OpenFile& file) {
  const int fd = std::exchange(file.descriptor, -1);
  // The descriptor is gone even when close() is interrupted; calling it again could close
  // another thread's file.
  if (::close(fd) != 0 && errno != EINTR) return file_failure(file.path, errno);
  return {};
}

FileResult<void> PosixFileSystem::rename(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  // Failures are reported against the destination path, not the source.
  if (::rename(from.c_str(), to.c_str()) != 0) return file_failure(to, errno);
  return {};
}

FileResult<void> PosixFileSystem::link(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return file_failure(to, errno);
  return {};
}

FileResult<void> PosixFileSystem::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return file_failure(path, errno);
  return {};
}

FileResult<bool> PosixFileSystem::exists(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symlink counts as existing.
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return file_failure(path, errno);
}

FileResult<void> PosixFileSystem::sync_folder(const std::filesystem::path& folder) {
  // O_DIRECTORY makes the open fail with ENOTDIR when the path is not a folder.
  OpenFile file{again_if_interrupted(
                    [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }),
                folder, std::nullopt};
  if (file.descriptor < 0) return file_failure(folder, errno);
  FileResult<void> synced = sync(file);
  (void)close(file);
  if (!synced && synced.error().code == EINVAL) return {};
  return synced;
}

}  // namespace tessary::platform
