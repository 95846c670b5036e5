/*
 * Wraps PosixFileSystem for tests. Every operation except close first goes through enter, which
 * logs the call, applies the stop point and injected failures, and only then forwards to `real_`.
 * Descriptors opened through it are kept in `open_`, so a stop can close them as the system would
 * for a killed process, and open_files can report the files still open. Writes are also trimmed by
 * the write limit and the remaining disk room.
 */
#include "platform/fake/faulty_file_system.h"

#include <unistd.h>
#include <algorithm>

namespace tessary::platform {

void FaultyFileSystem::fill_after(std::size_t bytes, int error) {
  std::lock_guard lock(mutex_);
  disk_room_ = bytes;
  disk_full_error_ = error;
}

void FaultyFileSystem::limit_writes(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  write_limit_ = bytes;
}

void FaultyFileSystem::fail(FileOperation operation, int error) {
  std::lock_guard lock(mutex_);
  failing_[operation] = error;
}

// Passing 0 means the very next call of the operation stops the program.
void FaultyFileSystem::stop_at(FileOperation operation) {
  stop_at(operation, 0);
}

// Calling it again replaces the stop point but does not clear `stopped_`.
void FaultyFileSystem::stop_at(FileOperation operation, std::size_t passing) {
  std::lock_guard lock(mutex_);
  stop_at_ = operation;
  stop_passing_ = passing;
}

std::vector<FileCall> FaultyFileSystem::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t FaultyFileSystem::open_files() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

// Traced with stop_at(Write, 2): the first two Write calls count `stop_passing_` down from 2 to 0.
// The third sets `stopped_`, closes every tracked descriptor and throws. After that, every call of
// any operation throws. The call is logged before the throw, so calls() includes the one that
// stopped. The stop check runs before the failure check, so a stop wins over an injected failure.
std::optional<FileError> FaultyFileSystem::enter(FileOperation operation,
                                                 const std::filesystem::path& path,
                                                 const std::filesystem::path& to,
                                                 const std::filesystem::path& blamed) {
  std::lock_guard lock(mutex_);
  calls_.push_back({operation, path, to});
  if (!stopped_ && stop_at_ == operation && stop_passing_ > 0) {
    --stop_passing_;
  } else if (!stopped_ && stop_at_ == operation) {
    stopped_ = true;
    // The descriptors are closed directly, not through `real_`. Callers' OpenFile objects still
    // hold them, so close() then takes its stopped branch instead of closing them a second time.
    for (int fd : open_) ::close(fd);
    open_.clear();
  }
  if (stopped_) throw ProcessStopped{};
  if (auto failing = failing_.find(operation); failing != failing_.end()) {
    return FileError{blamed, failing->second};
  }
  return std::nullopt;
}

FileResult<std::optional<OpenFile>> FaultyFileSystem::open_for_reading(
    const std::filesystem::path& path) {
  // An injected failure returns before the real call, so nothing on disk is touched.
  if (auto failure = enter(FileOperation::OpenForReading, path)) {
    return std::unexpected(std::move(*failure));
  }
  auto opened = real_.open_for_reading(path);
  // Opening can succeed with no file (an empty optional); nothing is tracked then.
  if (opened && *opened) {
    std::lock_guard lock(mutex_);
    open_.insert((*opened)->descriptor);
  }
  return opened;
}

FileResult<std::size_t> FaultyFileSystem::read_at(const OpenFile& file, char* into,
                                                  std::size_t size, std::uint64_t offset) {
  if (auto failure = enter(FileOperation::ReadAt, file.path)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.read_at(file, into, size, offset);
}

FileResult<OpenFile> FaultyFileSystem::create(const std::filesystem::path& path) {
  if (auto failure = enter(FileOperation::Create, path)) {
    return std::unexpected(std::move(*failure));
  }
  auto created = real_.create(path);
  if (created) {
    std::lock_guard lock(mutex_);
    open_.insert(created->descriptor);
  }
  return created;
}

// Shares the Create operation, so fail(Create) and stop_at(Create) also apply here.
FileResult<OpenFile> FaultyFileSystem::create_new(const std::filesystem::path& path) {
  if (auto failure = enter(FileOperation::Create, path)) {
    return std::unexpected(std::move(*failure));
  }
  auto created = real_.create_new(path);
  if (created) {
    std::lock_guard lock(mutex_);
    open_.insert(created->descriptor);
  }
  return created;
}

FileResult<std::size_t> FaultyFileSystem::write(const OpenFile& file, std::string_view bytes) {
  if (auto failure = enter(FileOperation::Write, file.path)) {
    return std::unexpected(std::move(*failure));
  }
  // For example, with limit_writes(4) and fill_after(6), writing "abcdefgh" takes 4 bytes and
  // leaves 2 of room. The next write takes 2 and leaves 0. The write after that fails with the
  // disk-full error. An empty write with no room left returns 0 instead of failing.
  std::size_t take = bytes.size();
  {
    std::lock_guard lock(mutex_);
    if (write_limit_) take = std::min(take, *write_limit_);
    if (disk_room_) {
      if (*disk_room_ == 0 && !bytes.empty()) return file_failure(file.path, disk_full_error_);
      take = std::min(take, *disk_room_);
    }
  }
  // A limit of 0 or empty bytes returns 0 without calling the real write.
  if (take == 0) return 0;
  auto written = real_.write(file, bytes.substr(0, take));
  if (written) {
    std::lock_guard lock(mutex_);
    // Subtracts only what was actually written, so a short real write leaves its remainder as
    // room.
    if (disk_room_) *disk_room_ -= *written;
  }
  return written;
}

FileResult<void> FaultyFileSystem::sync(const OpenFile& file) {
  if (auto failure = enter(FileOperation::Sync, file.path)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.sync(file);
}

// Bypasses enter, so stop_at never stops here and closing after a stop does not throw. It logs the
// call and marks the descriptor as closed.
FileResult<void> FaultyFileSystem::close(OpenFile& file) {
  std::optional<int> failing;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({FileOperation::Close, file.path, {}});
    if (stopped_) {
      // The system closed it when the program stopped.
      file.descriptor = -1;
      return {};
    }
    open_.erase(file.descriptor);
    if (auto found = failing_.find(FileOperation::Close); found != failing_.end()) {
      failing = found->second;
    }
  }
  // The real close runs even when a failure is injected, so the file is closed and untracked
  // before the error is reported.
  auto closed = real_.close(file);
  if (failing) return file_failure(file.path, *failing);
  return closed;
}

FileResult<void> FaultyFileSystem::rename(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
  // A failing rename or link names the destination in its error.
  if (auto failure = enter(FileOperation::Rename, from, to, to)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.rename(from, to);
}

FileResult<void> FaultyFileSystem::link(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  if (auto failure = enter(FileOperation::Link, from, to, to)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.link(from, to);
}

FileResult<void> FaultyFileSystem::remove(const std::filesystem::path& path) {
  if (auto failure = enter(FileOperation::Remove, path)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.remove(path);
}

FileResult<bool> FaultyFileSystem::exists(const std::filesystem::path& path) {
  if (auto failure = enter(FileOperation::Exists, path)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.exists(path);
}

FileResult<void> FaultyFileSystem::sync_folder(const std::filesystem::path& folder) {
  if (auto failure = enter(FileOperation::SyncFolder, folder)) {
    return std::unexpected(std::move(*failure));
  }
  return real_.sync_folder(folder);
}

}  // namespace tessary::platform
