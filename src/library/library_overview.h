#pragma once
// The figures of `library_info`: counts, storage sizes, recent failures, folder and tag names.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "library/library_data.h"
#include "library/media_figures.h"

namespace tessary {

struct DirSize {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

// Every file under the folder (links not followed, unreadable entries skipped); (0, 0) when the
// folder cannot be listed.
DirSize measure_dir(const std::filesystem::path& dir);

struct RecentFailure {
  std::string id;
  std::string url;
};

// Failed items with a link captured at or after `cutoff`.
bool is_recent_failure(const Item& item, Timestamp cutoff);
// The recent failures (the last 30 days), in item order.
std::vector<RecentFailure> recent_failures(const std::vector<Item>& items);

std::vector<std::string> all_folder_names(const LibraryData& library);
std::vector<std::string> all_tag_names(const LibraryData& library);

class NameCounts;

// The counts of the LibraryInfo object (items, favorites, recent failures, folders and tags with
// their items), taken item by item. It keeps copies of what it counted, so that it may be read
// after the library has changed.
class LibraryCounts {
 public:
  // Starts with the library's folder, its listed folder and tag names and no items.
  explicit LibraryCounts(const LibraryData& library);
  LibraryCounts(LibraryCounts&&) noexcept;
  LibraryCounts& operator=(LibraryCounts&&) noexcept;
  ~LibraryCounts();

  void add(const Item& item);

 private:
  friend Json library_info_json(const LibraryCounts& counts, const MediaFigures& media,
                                std::string_view version, std::string_view pictures_dir);
  std::string path_;
  Timestamp cutoff_;
  std::uint64_t items_ = 0;
  std::uint64_t favorites_ = 0;
  std::uint64_t recent_ = 0;
  std::unique_ptr<NameCounts> folders_;
  std::unique_ptr<NameCounts> tags_;
};

// The LibraryInfo object of the counts and the media figures; `version` and `pictures_dir` come
// from the caller.
Json library_info_json(const LibraryCounts& counts, const MediaFigures& media,
                       std::string_view version, std::string_view pictures_dir);
// The same, counting every item of the library.
Json library_info_json(const LibraryData& library, const MediaFigures& media,
                       std::string_view version, std::string_view pictures_dir);
}  // namespace tessary
