#pragma once
// The figures of `library_info`: counts, storage sizes, recent failures, folder and tag names.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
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

// Adds the size of the asset file (relative to the library folder) unless its path was counted
// before; a missing file or a folder adds nothing.
void add_file_bytes_once(const std::filesystem::path& library_dir, const std::string& file,
                         std::uint64_t& counter, std::unordered_set<std::string>& counted);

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

// The LibraryInfo object with the given media figures; `version` and `pictures_dir` come from the
// caller.
Json library_info_json(const LibraryData& library, const MediaFigures& media,
                       std::string_view version, std::string_view pictures_dir);
}  // namespace tessary
