#pragma once
// The media figures kept from one `library_info` to the next, so that a call costs one listing of
// media/ and memory work when nothing changed. Each entry of media/ (an item's folder, or anything
// else found there) is kept by name with what its walk found; it is walked again when it is new or
// was replaced (another inode), when the items with its id say something else of their media
// (status, assets), or when it was forgotten. When media/ lists the same entries, the items say the
// same of their media and nothing was forgotten, the last figures stand as they are. Whatever
// writes an item's media without changing what the item says of them forgets the folder; a file
// changed behind the program's back shows at the next of these, or at the next start.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/library_data.h"
#include "library/library_media.h"
#include "library/media_figures.h"
#include "library/media_folder_walk.h"

namespace tessary {

class MediaSizeCache {
 public:
  // The figures of `measure_media_figures`, from the kept walks, for what the items said of their
  // media when `media` was copied. Needs no library lock: the walks run while others use the
  // library. Safe from any thread (calls take turns).
  MediaFigures figures(const LibraryMedia& media);
  // The same for the library itself; call while holding its lock.
  MediaFigures figures(const LibraryData& library);

  // The folder media/<id> is walked again at the next call. Safe from any thread.
  void forget(std::string_view id);
  // Every entry is walked again at the next call. Safe from any thread.
  void forget_all();
  // How many times anything was forgotten; it only grows.
  std::uint64_t forget_count() const { return forgets_.load(); }
  // `forget` for every key of the map (the item ids it is keyed by).
  template <class ById>
  void forget_each(const ById& by_id) {
    for (const auto& [id, value] : by_id) forget(id);
  }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  struct Entry {
    ino_t inode = 0;
    bool folder = false;
    std::uint64_t media_said = 0;  // what the items with this id said of their media at the walk
    std::uint64_t media_now = 0;   // the same, this call
    std::uint64_t listed = 0;      // the call whose listing last saw it
    bool walked = false;           // false: new, replaced or forgotten since its walk
    MediaFolderSizes sizes;
  };
  using Entries = std::unordered_map<std::string, Entry, NameHash, std::equal_to<>>;

  struct DiskFile {
    std::filesystem::path path;
    bool live = false;
  };

  // Gives whether anything was forgotten since the last call.
  bool take_forgotten();
  // Takes the media folder of the library folder, dropping what was kept of another one.
  std::filesystem::path use_media_of(const std::filesystem::path& library_dir);
  // Lists media/ and gives a hash of its entries (names, inodes, types); with `keep` the entries
  // are taken in. None when it cannot be listed.
  std::optional<std::uint64_t> list_media(int media_fd, bool keep);
  void note_items(const LibraryMedia& library);
  void walk_changed(int media_fd);
  static std::uint64_t items_hash(const LibraryMedia& library);
  // The asset file's size from the kept walks, or false when only the disk can tell.
  bool kept_size(std::string_view file, std::uint64_t& size) const;
  // The figures from the kept walks; the asset files only the disk can tell go to `disk_files_`.
  MediaFigures sum_figures(const LibraryMedia& library, bool listed);
  MediaFigures with_disk_sizes(MediaFigures figures) const;

  std::mutex mutex_;  // everything below but the forgotten ids
  std::filesystem::path media_;
  Entries entries_;
  std::uint64_t call_ = 0;
  // The last call's figures without `disk_files_`, and what they were made from.
  bool kept_valid_ = false;
  std::uint64_t kept_listing_ = 0;
  std::uint64_t kept_items_ = 0;
  MediaFigures kept_base_;
  std::vector<DiskFile> disk_files_;

  std::atomic<std::uint64_t> forgets_{0};
  std::mutex forgotten_mutex_;
  std::vector<std::string> forgotten_;
  bool forget_all_ = false;
};

}  // namespace tessary
