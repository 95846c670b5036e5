#include "platform/atomic_file.h"

#include "platform/file_system.h"

namespace tessary::platform {
namespace {

// Small pieces are gathered up to this size before they go to the file.
constexpr std::size_t kGatherBytes = 1 << 20;

// Writes all the pieces in order, then syncs and closes the file.
FileResult<void> write_sync_close(FileSystem& files, OpenFile& file,
                                  std::span<const std::string_view> pieces) {
  std::string gathered;
  for (std::string_view piece : pieces) {
    if (gathered.size() + piece.size() > kGatherBytes && !gathered.empty()) {
      if (auto w = write_all(files, file, gathered); !w) return w;
      gathered.clear();
    }
    if (piece.size() >= kGatherBytes) {
      if (auto w = write_all(files, file, piece); !w) return w;
    } else {
      if (gathered.capacity() == 0) gathered.reserve(kGatherBytes);
      gathered += piece;
    }
  }
  if (auto w = write_all(files, file, gathered); !w) return w;
  if (auto synced = files.sync(file); !synced) return synced;
  return files.close(file);
}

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
  return write_file_atomically(target, std::span<const std::string_view>(&bytes, 1));
}

FileResult<void> write_file_atomically(const std::filesystem::path& target,
                                       std::span<const std::string_view> pieces) {
  FileSystem& files = file_system();
  const std::filesystem::path temporary = temporary_file_path(target);
  auto file = files.create(temporary);
  if (!file) return std::unexpected(std::move(file.error()));
  FileResult<void> done;
  {
    CloseOnExit closer(files, *file);
    done = write_sync_close(files, *file, pieces);
  }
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
