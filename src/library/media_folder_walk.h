#pragma once
// One entry of the media folder measured as `measure_dir` counts it (links not followed), with the
// size of each file kept so that the assets' sizes can be read without asking the disk again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

enum class MediaFileKind : std::uint8_t { Regular, Link, Other };

struct MediaFile {
  std::string path;  // below the walked folder, "/" between the names
  std::uint64_t size = 0;
  MediaFileKind kind = MediaFileKind::Regular;
};

struct MediaFolderSizes {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  // A link or an entry that could not be read lies somewhere below: a path that is not among the
  // files may still name a readable file.
  bool uncertain = false;
  std::vector<MediaFile> files_by_path;  // sorted by path
};

// Walks the folder `name` inside the open folder `parent_fd`; (0, 0) when it cannot be listed.
// Every entry is read once, relative to its open folder.
MediaFolderSizes walk_media_folder(int parent_fd, const char* name);

// The totals alone of the open folder `fd`, which the walk takes over (and closes).
MediaFolderSizes measure_open_folder(int fd);

// The file at `path` (below the walked folder), or none.
const MediaFile* find_media_file(const MediaFolderSizes& sizes, std::string_view path);

}  // namespace tessary
