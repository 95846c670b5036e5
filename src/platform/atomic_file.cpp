/*
 * Writes a file through its ".tmp" sibling. The writer's pieces pass through GatheredWrites, which
 * batches small ones into writes of at most kGatherBytes; the temporary file is then synced,
 * closed and renamed over the target, and the folder is synced. Every file operation goes through
 * the FileSystem from file_system().
 */
#include "platform/atomic_file.h"

#include "platform/file_system.h"

#include <string>

namespace tessary::platform {
namespace {

// Small pieces are gathered up to this size before they go to the file.
constexpr std::size_t kGatherBytes = 1 << 20;

// Writes the pieces to the file in order, small ones gathered into larger writes; keeps the first
// failure.
class GatheredWrites {
 public:
  GatheredWrites(FileSystem& files, OpenFile& file) : files_(files), file_(file) {}

  // Once done_ holds a failure, every later put returns false, so the writer can stop. Example:
  // with 900 KiB gathered, a 200 KiB piece first flushes the 900 KiB and then starts a new batch.
  bool put(std::string_view piece) {
    if (!done_) return false;
    if (gathered_.size() + piece.size() > kGatherBytes && !gathered_.empty()) {
      done_ = write_all(files_, file_, gathered_);
      gathered_.clear();
      if (!done_) return false;
    }
    // A piece of at least kGatherBytes goes straight to the file; anything gathered was flushed
    // just above, so order is kept.
    if (piece.size() >= kGatherBytes) {
      done_ = write_all(files_, file_, piece);
      return done_.has_value();
    }
    // Reserved on first use, so the batch does not reallocate as it grows.
    if (gathered_.capacity() == 0) gathered_.reserve(kGatherBytes);
    gathered_ += piece;
    return true;
  }
  // Writes the rest only when nothing has failed yet, so the first failure is the one returned.
  FileResult<void> finish() {
    if (done_) done_ = write_all(files_, file_, gathered_);
    return done_;
  }

 private:
  FileSystem& files_;
  OpenFile& file_;
  std::string gathered_;
  FileResult<void> done_;
};

// Writes all the pieces in order, then syncs and closes the file.
FileResult<void> write_sync_close(FileSystem& files, OpenFile& file, const PieceWriter& write) {
  GatheredWrites out(files, file);
  write([&](std::string_view piece) { return out.put(piece); });
  // The writer returns nothing, so a failed put is only seen here.
  if (auto written = out.finish(); !written) return written;
  if (auto synced = files.sync(file); !synced) return synced;
  return files.close(file);
}

// A bare file name has an empty parent, so "." is synced instead.
std::filesystem::path folder_of(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::filesystem::path temporary_file_path(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  return temporary;
}

FileResult<void> write_file_atomically(const std::filesystem::path& target,
                                       std::string_view bytes) {
  return write_file_atomically(target, [bytes](const PieceSink& put) { put(bytes); });
}

FileResult<void> write_file_atomically(const std::filesystem::path& target,
                                       const PieceWriter& write) {
  FileSystem& files = file_system();
  const std::filesystem::path temporary = temporary_file_path(target);
  auto file = files.create(temporary);
  if (!file) return std::unexpected(std::move(file.error()));
  FileResult<void> done;
  {
    CloseOnExit closer(files, *file);
    done = write_sync_close(files, *file, write);
  }
  // The rename runs only after writing, syncing and closing all succeeded. The removal's own
  // failure is ignored so that the first failure is reported.
  if (done) done = files.rename(temporary, target);
  if (!done) {
    (void)files.remove(temporary);
    return done;
  }
  return files.sync_folder(folder_of(target));
}

void remove_stale_temporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> file_names) {
  FileSystem& files = file_system();
  for (std::string_view name : file_names) {
    (void)files.remove(temporary_file_path(folder / name));
  }
}

}  // namespace tessary::platform
