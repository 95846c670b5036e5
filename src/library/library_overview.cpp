#include "library/library_overview.h"

#include <sys/stat.h>
#include <algorithm>
#include <system_error>
#include <unordered_map>

#include "library/media_dir.h"
#include "library/path_text.h"

namespace tessary {
namespace {

constexpr std::chrono::seconds kRecentWindow{2'592'000};

void write_name_count_list(Json& object, std::string_view key,
                           const std::vector<std::pair<std::string, std::uint64_t>>& list) {
  Json array = Json::array();
  for (const auto& [name, count] : list) {
    Json entry = Json::object();
    entry["name"] = name;
    entry["count"] = count;
    array.push_back(std::move(entry));
  }
  object[std::string(key)] = std::move(array);
}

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

DirSize measure_dir(const std::filesystem::path& dir) {
  DirSize total;
  std::error_code error;
  std::filesystem::directory_iterator it(dir, error), end;
  if (error) return total;
  for (; it != end; it.increment(error)) {
    if (error) break;
    const std::filesystem::directory_entry& entry = *it;
    std::error_code entry_error;
    const auto status = entry.symlink_status(entry_error);
    if (entry_error) continue;
    if (std::filesystem::is_directory(status)) {
      const DirSize inner = measure_dir(entry.path());
      total.bytes += inner.bytes;
      total.files += inner.files;
      continue;
    }
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    total.bytes += static_cast<std::uint64_t>(info.st_size);
    total.files += 1;
  }
  return total;
}

void add_file_bytes_once(const std::filesystem::path& library_dir, const std::string& file,
                         std::uint64_t& counter, std::unordered_set<std::string>& counted) {
  const std::filesystem::path path = library_dir / file;
  if (!counted.insert(path.native()).second) return;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  counter += static_cast<std::uint64_t>(info.st_size);
}

bool is_recent_failure(const Item& item, Timestamp cutoff) {
  return item.status == ItemStatus::Failed && !item.url.empty() && item.createdAt >= cutoff;
}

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

Json library_info_json(const LibraryData& library, std::string_view version,
                       std::string_view pictures_dir) {
  const DirSize media = measure_dir(media_root(library.library_dir));
  std::uint64_t image_bytes = 0, live_bytes = 0, favorites = 0;
  std::unordered_set<std::string> counted;
  std::unordered_map<std::string_view, std::uint64_t> folder_counts, tag_counts;
  for (const Item& item : library.items) {
    if (item.favorite) ++favorites;
    ++folder_counts[item.collection];
    // An item counts once per tag name, however often it carries it.
    std::unordered_set<std::string_view> own_tags(item.tags.begin(), item.tags.end());
    for (std::string_view tag : own_tags) ++tag_counts[tag];
    for (const Asset& asset : item.assets) {
      if (asset.kind == AssetKind::Video) continue;
      add_file_bytes_once(library.library_dir, asset.file, image_bytes, counted);
      if (asset.kind == AssetKind::Live && asset.videoFile) {
        add_file_bytes_once(library.library_dir, *asset.videoFile, live_bytes, counted);
      }
    }
  }
  const std::uint64_t stored =
      image_bytes + live_bytes < image_bytes ? UINT64_MAX : image_bytes + live_bytes;
  const std::uint64_t other = media.bytes > stored ? media.bytes - stored : 0;

  auto counted_names = [](const std::vector<std::string>& names,
                          const std::unordered_map<std::string_view, std::uint64_t>& counts) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const std::string& name : names) {
      auto it = counts.find(name);
      out.emplace_back(name, it == counts.end() ? 0 : it->second);
    }
    return out;
  };

  Json info = Json::object();
  info["path"] = path_text(library.library_dir);
  info["itemCount"] = static_cast<std::uint64_t>(library.items.size());
  info["favoriteCount"] = favorites;
  info["mediaBytes"] = media.bytes;
  info["storageImageBytes"] = image_bytes;
  info["storageLiveBytes"] = live_bytes;
  info["storageOtherBytes"] = other;
  info["fileCount"] = media.files;
  info["recentFailures"] = static_cast<std::uint64_t>(recent_failures(library.items).size());
  write_name_count_list(info, "folders", counted_names(all_folder_names(library), folder_counts));
  write_name_count_list(info, "tags", counted_names(all_tag_names(library), tag_counts));
  info["version"] = std::string(version);
  info["icloudAvailable"] = false;
  info["picturesDir"] = std::string(pictures_dir);
  return info;
}

}  // namespace tessary
