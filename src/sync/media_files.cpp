/*
 * Describes an item's media for change tracking without reading file contents. It produces the
 * sorted file list, each file's size and last-write time stat'd relative to the library folder,
 * and the fingerprint that joins the item's JSON with that signature.
 */
#include "sync/media_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "library/item_json.h"
#include "sync/sync_path.h"

namespace tessary {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;

// The last-write time as 100-ns intervals since 1601; nanoseconds finer than that follow after a
// dot, so that different times never give the same text.
std::string time_text(const struct timespec& t) {
  // Example: tv_sec 0 and tv_nsec 1234567 give 11644473600 × 10^7 + 12345 = 116444736000012345
  // intervals, and the leftover 67 ns make the text "116444736000012345.67".
  const std::int64_t intervals =
      (static_cast<std::int64_t>(t.tv_sec) + kEpochDifference) * 10'000'000 + t.tv_nsec / 100;
  const long rest = t.tv_nsec % 100;
  if (rest == 0) return fmt::format("{}", intervals);
  // The leftover is always below 100 and is printed with two digits: 5 ns becomes ".05".
  return fmt::format("{}.{:02}", intervals, rest);
}

}  // namespace

std::vector<std::string> media_file_list(std::span<const Asset> assets) {
  std::vector<std::string> paths;
  for (const Asset& asset : assets) {
    paths.push_back(asset.file);
    if (asset.videoFile) paths.push_back(*asset.videoFile);
  }
  std::sort(paths.begin(), paths.end());
  // A file shared by several assets, or used as both file and videoFile, appears once.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

Result<std::string> media_signature_at(const Item& item, int library_dir_fd,
                                       std::map<std::string, std::uint64_t>* sizes) {
  std::string signature;
  for (std::string& path : media_file_list(item.assets)) {
    // Each path is checked against the item id before it is used relative to the folder.
    if (auto valid = validate_sync_path(item.id, path); !valid) return fail(valid.error());
    struct stat st {};
    if (::fstatat(library_dir_fd, path.c_str(), &st, 0) != 0) {
      return fail(fmt::format("无法读取同步媒体 {}：{}", path, std::strerror(errno)));
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    fmt::format_to(std::back_inserter(signature), "|{}:{}:{}", path, size, time_text(st.st_mtim));
    // emplace keeps the first size for a path already in the map.
    if (sizes) sizes->emplace(std::move(path), size);
  }
  return signature;
}

Result<std::string> media_signature(const Item& item, const std::filesystem::path& library_dir) {
  const int fd = ::open(library_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Every path then fails with the folder's own error.
    return media_signature_at(item, -1, nullptr);
  }
  auto signature = media_signature_at(item, fd, nullptr);
  ::close(fd);
  return signature;
}

// Built the same way as scan_item in the journal builds entry fingerprints, so the two can be
// compared.
Result<std::string> item_fingerprint(const Item& item, const std::filesystem::path& library_dir) {
  auto media = media_signature(item, library_dir);
  if (!media) return media;
  std::string fingerprint;
  serialize_item(fingerprint, item);
  fingerprint += *media;
  return fingerprint;
}

}  // namespace tessary
