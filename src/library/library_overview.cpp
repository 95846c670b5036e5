/*
 * Builds the LibraryInfo JSON object. A LibraryCounts is made from the library and then fed one
 * item at a time. Each item bumps its item, favorite and recent-failure counters and passes its
 * folder and its tags to two NameCounts, which start from the library's listed names at count 0.
 * library_info_json then joins those counts with the MediaFigures and splits the media bytes into
 * image, live and other. The free helpers give the same failure rule and name order without
 * counting, and measure_dir totals a folder through the media-folder walk.
 */
#include "library/library_overview.h"

#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "library/media_folder_walk.h"
#include "library/path_text.h"

namespace tessary {
namespace {

// 30 days in seconds (30 × 86,400).
constexpr std::chrono::seconds kRecentWindow{2'592'000};
// Up to this many tags an item's repeated tags are found by comparing, without a set.
constexpr std::size_t kFewTags = 16;

// Keeps `first` as it is, repeats included, then appends each name of `more` that is neither in
// `first` nor earlier in `more`; e.g. {a,b,a} and {c,a,c} give {a,b,a,c}. The set holds views into
// both inputs, which outlive the call.
std::vector<std::string> names_then_new(const std::vector<std::string>& first,
                                        const std::vector<std::string>& more) {
  std::vector<std::string> out = first;
  std::unordered_set<std::string_view> known(first.begin(), first.end());
  for (const std::string& name : more) {
    if (known.insert(name).second) out.push_back(name);
  }
  return out;
}

}  // namespace

// Names with the number of items that have each: the listed names in their order (repeats kept),
// then every other name an item has, once, in the order the items first have it. The names are
// its own copies, so counting may go on after the items it counted have changed.
class NameCounts {
 public:
  // Listed names start at 0 so they are written even when no item has them. A repeated listed name
  // gets one counter but two entries in names_, both written with the same count. The reserve is
  // capped at 1024 so a large library does not over-allocate.
  NameCounts(const std::vector<std::string>& listed, std::size_t expected) : names_(listed) {
    counts_.reserve(std::min<std::size_t>(expected, 1024) + listed.size());
    for (const std::string& name : listed) counts_.try_emplace(name, 0);
  }
  // The transparent lookup finds a known name without building a string; only a new name is
  // copied, and it is appended to names_ so it is written after the listed ones.
  void count(std::string_view name) {
    auto it = counts_.find(name);
    if (it == counts_.end()) {
      it = counts_.try_emplace(std::string(name), 0).first;
      names_.emplace_back(name);
    }
    ++it->second;
  }
  // The list of {name, count} under `key`.
  void write(Json& object, std::string_view key) const {
    Json array = Json::array();
    for (const std::string& name : names_) {
      Json entry = Json::object();
      entry["name"] = name;
      // Never misses: every name in names_ was given a counter, either by the constructor or by
      // count.
      entry["count"] = counts_.find(name)->second;
      array.push_back(std::move(entry));
    }
    object[std::string(key)] = std::move(array);
  }

 private:
  // Declaring is_transparent together with std::equal_to<> is what lets find take a string_view.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint64_t, NameHash, std::equal_to<>> counts_;
};

// measure_open_folder takes over fd and closes it. A folder that cannot be opened gives {0, 0},
// and the walk's uncertain flag is dropped here.
DirSize measure_dir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  const MediaFolderSizes sizes = measure_open_folder(fd);
  return {sizes.bytes, sizes.files};
}

bool is_recent_failure(const Item& item, Timestamp cutoff) {
  return item.status == ItemStatus::Failed && !item.url.empty() && item.createdAt >= cutoff;
}

// The cutoff is taken once, so every item is judged against the same moment.
std::vector<RecentFailure> recent_failures(const std::vector<Item>& items) {
  const Timestamp cutoff = now_utc() - kRecentWindow;
  std::vector<RecentFailure> out;
  for (const Item& item : items) {
    if (is_recent_failure(item, cutoff)) out.push_back({item.id, item.url});
  }
  return out;
}

std::vector<std::string> all_folder_names(const LibraryData& library) {
  std::vector<std::string> item_folders;
  item_folders.reserve(library.items.size());
  for (const Item& item : library.items) item_folders.push_back(item.collection);
  return names_then_new(library.collections.folders, item_folders);
}

std::vector<std::string> all_tag_names(const LibraryData& library) {
  std::vector<std::string> item_tags;
  for (const Item& item : library.items) {
    item_tags.insert(item_tags.end(), item.tags.begin(), item.tags.end());
  }
  return names_then_new(library.collections.tags, item_tags);
}

// The cutoff is fixed at construction: items added later are still judged against that moment, not
// against the time they are added.
LibraryCounts::LibraryCounts(const LibraryData& library)
    : path_(path_text(library.library_dir)),
      cutoff_(now_utc() - kRecentWindow),
      folders_(std::make_unique<NameCounts>(library.collections.folders, library.items.size())),
      tags_(std::make_unique<NameCounts>(library.collections.tags, library.items.size())) {}

LibraryCounts::LibraryCounts(LibraryCounts&&) noexcept = default;
LibraryCounts& LibraryCounts::operator=(LibraryCounts&&) noexcept = default;
LibraryCounts::~LibraryCounts() = default;

void LibraryCounts::add(const Item& item) {
  ++items_;
  if (item.favorite) ++favorites_;
  if (is_recent_failure(item, cutoff_)) ++recent_;
  folders_->count(item.collection);
  // An item counts once per tag name, however often it carries it.
  if (item.tags.size() <= kFewTags) {
    for (auto tag = item.tags.begin(); tag != item.tags.end(); ++tag) {
      if (std::find(item.tags.begin(), tag, *tag) == tag) tags_->count(*tag);
    }
    return;
  }
  std::unordered_set<std::string_view> seen;
  for (const std::string& tag : item.tags) {
    if (seen.insert(tag).second) tags_->count(tag);
  }
}

Json library_info_json(const LibraryCounts& counts, const MediaFigures& media,
                       std::string_view version, std::string_view pictures_dir) {
  const std::uint64_t image_bytes = media.image_bytes, live_bytes = media.live_bytes;
  // A wrapping sum comes out below image_bytes and is clamped to UINT64_MAX, which then makes
  // `other` 0.
  const std::uint64_t stored =
      image_bytes + live_bytes < image_bytes ? UINT64_MAX : image_bytes + live_bytes;
  // Media bytes not claimed by assets; e.g. media 100, image 60, live 30 gives 10. It is 0 when
  // assets outside media/ push `stored` past the media total.
  const std::uint64_t other = media.media_bytes > stored ? media.media_bytes - stored : 0;

  Json info = Json::object();
  info["path"] = counts.path_;
  info["itemCount"] = counts.items_;
  info["favoriteCount"] = counts.favorites_;
  info["mediaBytes"] = media.media_bytes;
  info["storageImageBytes"] = image_bytes;
  info["storageLiveBytes"] = live_bytes;
  info["storageOtherBytes"] = other;
  info["fileCount"] = media.file_count;
  info["recentFailures"] = counts.recent_;
  counts.folders_->write(info, "folders");
  counts.tags_->write(info, "tags");
  info["version"] = std::string(version);
  info["icloudAvailable"] = false;
  info["picturesDir"] = std::string(pictures_dir);
  return info;
}

// Counts every item in one pass under whatever lock the caller holds.
Json library_info_json(const LibraryData& library, const MediaFigures& media,
                       std::string_view version, std::string_view pictures_dir) {
  LibraryCounts counts(library);
  for (const Item& item : library.items) counts.add(item);
  return library_info_json(counts, media, version, pictures_dir);
}

}  // namespace tessary
