#include "library/media_folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessary {
namespace {

MediaFileKind file_kind(mode_t mode) {
  if (S_ISREG(mode)) return MediaFileKind::Regular;
  if (S_ISLNK(mode)) return MediaFileKind::Link;
  return MediaFileKind::Other;
}

// Takes over `fd`, an open folder whose files are named `prefix` + their name; with `keep` each
// file is listed in `out`.
void walk_open_folder(int fd, std::string& prefix, bool keep, MediaFolderSizes& out) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    out.uncertain = true;
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A folder the listing names as one (never a link to one) is opened at once: its size is
    // nobody's concern, so it needs no metadata read of its own.
    struct stat info {};
    const bool listed_folder = entry->d_type == DT_DIR;
    if (!listed_folder && ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      out.uncertain = true;
      continue;
    }
    if (listed_folder || S_ISDIR(info.st_mode)) {
      const int inner =
          ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) {
        out.uncertain = true;
        continue;
      }
      const std::size_t length = prefix.size();
      if (keep) prefix.append(name).push_back('/');
      walk_open_folder(inner, prefix, keep, out);
      prefix.resize(length);
      continue;
    }
    const MediaFileKind kind = file_kind(info.st_mode);
    if (kind == MediaFileKind::Link) out.uncertain = true;
    out.bytes += static_cast<std::uint64_t>(info.st_size);
    out.files += 1;
    if (keep) {
      out.files_by_path.push_back({prefix + name, static_cast<std::uint64_t>(info.st_size), kind});
    }
  }
  ::closedir(dir);
}

}  // namespace

MediaFolderSizes walk_media_folder(int parent_fd, const char* name) {
  MediaFolderSizes out;
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    out.uncertain = true;
    return out;
  }
  std::string prefix;
  walk_open_folder(fd, prefix, true, out);
  std::sort(out.files_by_path.begin(), out.files_by_path.end(),
            [](const MediaFile& a, const MediaFile& b) { return a.path < b.path; });
  return out;
}

MediaFolderSizes measure_open_folder(int fd) {
  MediaFolderSizes out;
  std::string prefix;
  walk_open_folder(fd, prefix, false, out);
  return out;
}

const MediaFile* find_media_file(const MediaFolderSizes& sizes, std::string_view path) {
  auto it = std::lower_bound(
      sizes.files_by_path.begin(), sizes.files_by_path.end(), path,
      [](const MediaFile& file, std::string_view wanted) { return file.path < wanted; });
  if (it == sizes.files_by_path.end() || it->path != path) return nullptr;
  return &*it;
}

}  // namespace tessary
