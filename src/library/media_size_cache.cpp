/*
 * Keeps, between calls of figures, the walked sizes of each entry of media/, so a repeat call
 * re-reads only what changed. Under mutex_ each call first applies the ids forgotten by other
 * threads, drops everything if the library folder moved, and hashes both the listing of media/
 * (names, inodes, types) and the items' media. If neither hash changed and nothing was forgotten,
 * the last base figures stand. Otherwise media/ is listed again and an entry is re-walked only
 * when it is new, replaced, forgotten, or the media its items name has changed. Asset paths the
 * walk cannot answer are stat'ed on every call.
 */
#include "library/media_size_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <unordered_set>

#include "library/media_dir.h"

namespace tessary {
namespace {

constexpr std::string_view kMediaPrefix = "media/";

// Rotates left by 5, XORs in the value, then multiplies. The result depends on order, so the same
// values in another order hash differently.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  return (((hash << 5) | (hash >> 59)) ^ value) * 0x9E3779B97F4A7C15ull;
}

std::uint64_t text_hash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

// What the item says of its media: everything that changes when its folder is written anew.
std::uint64_t media_said(const ItemMedia& item) {
  std::uint64_t hash = mix(1, static_cast<std::uint64_t>(item.status) + 1);
  for (const Asset& asset : item.assets) {
    hash = mix(hash, static_cast<std::uint64_t>(asset.kind) + 1);
    hash = mix(hash, text_hash(asset.file));
    // A missing video file mixes in 0, so a Live asset without one still moves the hash one step.
    hash = mix(hash, asset.videoFile ? text_hash(*asset.videoFile) : 0);
  }
  return hash;
}

// Names below an item folder, "/" between them, none empty, "." or "..".
bool plain_components(std::string_view path) {
  // "a/b.jpg" passes. "a//b" and "a/" fail on their empty name, and so does any "." or ".." part.
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!is_plain_path_component(name)) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

bool is_folder(int parent_fd, const dirent& entry) {
  // When the listing gives no type, fstatat decides without following links, so a link to a folder
  // counts as not a folder.
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info {};
  return ::fstatat(parent_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

// An entry of media/ that is not a folder: one file of the size its own metadata gives.
MediaFolderSizes measure_single(int parent_fd, const std::string& name) {
  MediaFolderSizes sizes;
  struct stat info {};
  // An entry that cannot be read counts as zero files and is not marked uncertain.
  if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return sizes;
  sizes.bytes = static_cast<std::uint64_t>(info.st_size);
  sizes.files = 1;
  return sizes;
}

void add_disk_size(const std::filesystem::path& path, std::uint64_t& counter) {
  struct stat info {};
  // Follows links; only a regular file adds its size, and a missing path adds nothing.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    counter += static_cast<std::uint64_t>(info.st_size);
  }
}

}  // namespace

void MediaSizeCache::forget(std::string_view id) {
  // forgets_ moves on even when the id is not stored. Once forget_all_ is set, single ids are not
  // kept, because every entry will be re-walked anyway.
  ++forgets_;
  std::lock_guard lock(forgotten_mutex_);
  if (!forget_all_) forgotten_.emplace_back(id);
}

void MediaSizeCache::forget_all() {
  ++forgets_;
  std::lock_guard lock(forgotten_mutex_);
  forget_all_ = true;
  forgotten_.clear();
}

std::filesystem::path MediaSizeCache::use_media_of(const std::filesystem::path& library_dir) {
  std::filesystem::path media = media_root(library_dir);
  // Another library folder makes every entry and the kept figures meaningless, so both are
  // dropped.
  if (media != media_) {
    entries_.clear();
    kept_valid_ = false;
    media_ = media;
  }
  return media;
}

// Clears `walked` so walk_changed re-walks those entries. Ids with no entry are ignored. The
// return value keeps the next figures call off its fast path even when nothing on disk changed.
bool MediaSizeCache::take_forgotten() {
  std::lock_guard lock(forgotten_mutex_);
  const bool any = forget_all_ || !forgotten_.empty();
  if (forget_all_) {
    for (auto& [name, entry] : entries_) entry.walked = false;
  }
  for (const std::string& id : forgotten_) {
    if (auto it = entries_.find(id); it != entries_.end()) it->second.walked = false;
  }
  forget_all_ = false;
  forgotten_.clear();
  return any;
}

std::optional<std::uint64_t> MediaSizeCache::list_media(int media_fd, bool keep) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a dup keeps
  // media_fd open for later openat calls. The dup shares its read position with media_fd, which an
  // earlier listing in the same call may have left at the end; rewinddir starts over.
  const int listed_fd = ::dup(media_fd);
  DIR* dir = listed_fd < 0 ? nullptr : ::fdopendir(listed_fd);
  if (!dir) {
    if (listed_fd >= 0) ::close(listed_fd);
    return std::nullopt;
  }
  ::rewinddir(dir);
  std::uint64_t hash = 0;
  while (const dirent* found = ::readdir(dir)) {
    const char* name = found->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Name, inode and type are mixed in listing order. If the order alone changes, the fast path
    // is merely missed.
    hash = mix(mix(mix(hash, text_hash(name)), found->d_ino), found->d_type);
    if (!keep) continue;
    const bool folder = is_folder(media_fd, *found);
    auto it = entries_.find(std::string_view(name));
    const bool added = it == entries_.end();
    if (added) it = entries_.try_emplace(name).first;
    Entry& entry = it->second;
    // A new entry, one replaced under the same name (new inode), or one that turned between file
    // and folder must be walked again.
    if (added || entry.inode != found->d_ino || entry.folder != folder) {
      entry.inode = found->d_ino;
      entry.folder = folder;
      entry.walked = false;
    }
    // Marks the entry as seen in this call; afterwards, entries not seen in this call are no
    // longer in media/ and are erased.
    entry.listed = call_;
  }
  ::closedir(dir);
  if (keep) std::erase_if(entries_, [&](const auto& pair) { return pair.second.listed != call_; });
  return hash;
}

// media_now mixes the media of every item whose id names an entry, so two items sharing an id
// combine. Items with no entry in media/ are skipped.
void MediaSizeCache::note_items(const LibraryMedia& library) {
  for (auto& [name, entry] : entries_) entry.media_now = 0;
  for (const ItemMedia& item : library.items) {
    auto it = entries_.find(std::string_view(item.id));
    if (it != entries_.end()) it->second.media_now = mix(it->second.media_now, media_said(item));
  }
}

void MediaSizeCache::walk_changed(int media_fd) {
  for (auto& [name, entry] : entries_) {
    // An entry with an unchanged inode, type and item media keeps its sizes. A rewrite inside such
    // a folder is seen only after forget marks it.
    if (entry.walked && entry.media_now == entry.media_said) continue;
    entry.sizes =
        entry.folder ? walk_media_folder(media_fd, name.c_str()) : measure_single(media_fd, name);
    entry.media_said = entry.media_now;
    entry.walked = true;
  }
}

// True when the kept walk answers the path, with `size` set, and 0 for a missing or non-regular
// file. False sends the path to a stat of its own. For example, "media/abc/x.jpg" looks up entry
// "abc" and file "x.jpg".
bool MediaSizeCache::kept_size(std::string_view file, std::uint64_t& size) const {
  if (!file.starts_with(kMediaPrefix)) return false;
  file.remove_prefix(kMediaPrefix.size());
  const std::size_t slash = file.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view name = file.substr(0, slash);
  const std::string_view below = file.substr(slash + 1);
  if (!is_plain_path_component(name) || !plain_components(below)) return false;
  auto it = entries_.find(name);
  size = 0;
  // The listing of media/ was complete, so a missing entry means the file does not exist.
  if (it == entries_.end()) return true;  // media/ has no such entry
  if (!it->second.folder) return false;   // a link may lead to a folder
  const MediaFolderSizes& sizes = it->second.sizes;
  if (const MediaFile* kept = find_media_file(sizes, below)) {
    if (kept->kind == MediaFileKind::Link) return false;
    if (kept->kind == MediaFileKind::Regular) size = kept->size;
    return true;
  }
  // A path the walk did not see counts 0 only when nothing below was unreadable or a link.
  return !sizes.uncertain;
}

// Order matters: the same items reordered give another hash and force the full pass.
std::uint64_t MediaSizeCache::items_hash(const LibraryMedia& library) {
  std::uint64_t hash = 0;
  for (const ItemMedia& item : library.items)
    hash = mix(mix(hash, text_hash(item.id)), media_said(item));
  return hash;
}

MediaFigures MediaSizeCache::sum_figures(const LibraryMedia& library, bool listed) {
  MediaFigures figures;
  for (const auto& [name, entry] : entries_) {
    figures.media_bytes += entry.sizes.bytes;
    figures.file_count += entry.sizes.files;
  }
  disk_files_.clear();
  // Each path once, known by the text that joining it to the library folder gives.
  const std::string library_prefix = (library.library_dir / "").native();
  std::unordered_set<std::string_view> counted;
  counted.reserve(library.items.size() * 2);
  // The keys are views into the assets' own strings, which outlive this call. For an absolute
  // file, library_dir / file yields the file's own path.
  auto add = [&](const std::string& file, std::uint64_t& counter, bool live) {
    std::string_view key = file;
    if (key.starts_with('/') && key.starts_with(library_prefix)) {
      key.remove_prefix(library_prefix.size());
    }
    if (!counted.insert(key).second) return;
    std::uint64_t size = 0;
    // After a failed listing every path goes to a stat of its own.
    if (listed && kept_size(key, size)) {
      counter += size;
    } else {
      disk_files_.push_back({library.library_dir / file, live});
    }
  };
  for (const ItemMedia& item : library.items) {
    for (const Asset& asset : item.assets) {
      // Video assets count only toward media_bytes, through the entry totals.
      if (asset.kind == AssetKind::Video) continue;
      add(asset.file, figures.image_bytes, false);
      if (asset.kind == AssetKind::Live && asset.videoFile) {
        add(*asset.videoFile, figures.live_bytes, true);
      }
    }
  }
  return figures;
}

// Runs on the fast path too, since these paths lie outside what the listing hash covers.
MediaFigures MediaSizeCache::with_disk_sizes(MediaFigures figures) const {
  for (const DiskFile& file : disk_files_) {
    add_disk_size(file.path, file.live ? figures.live_bytes : figures.image_bytes);
  }
  return figures;
}

MediaFigures MediaSizeCache::figures(const LibraryData& library) {
  return figures(library_media(library));
}

MediaFigures MediaSizeCache::figures(const LibraryMedia& library) {
  std::lock_guard lock(mutex_);
  const bool forgotten = take_forgotten();
  const std::filesystem::path media = use_media_of(library.library_dir);
  // Each call gets its own mark, which list_media uses to tell which entries it saw.
  ++call_;
  const int media_fd = ::open(media.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::uint64_t items = items_hash(library);
  // Nothing forgotten, the same entries in media/ and the same media said by the same items:
  // the figures of the last call stand.
  if (media_fd >= 0 && kept_valid_ && !forgotten) {
    // A hash-only listing leaves entries_ untouched.
    const std::optional<std::uint64_t> listing = list_media(media_fd, false);
    if (listing && *listing == kept_listing_ && items == kept_items_) {
      ::close(media_fd);
      return with_disk_sizes(kept_base_);
    }
  }
  const std::optional<std::uint64_t> listing =
      media_fd >= 0 ? list_media(media_fd, true) : std::nullopt;
  if (listing) {
    note_items(library);
    walk_changed(media_fd);
  } else {
    // With no listing, the totals become 0 and every asset path is stat'ed. kept_valid_ then stays
    // false, so the next call takes the full path.
    entries_.clear();
  }
  if (media_fd >= 0) ::close(media_fd);
  // disk_files_ is rebuilt here and reused by later fast-path calls until the next full pass.
  kept_base_ = sum_figures(library, listing.has_value());
  kept_valid_ = listing.has_value();
  kept_listing_ = listing.value_or(0);
  kept_items_ = items;
  return with_disk_sizes(kept_base_);
}

}  // namespace tessary
