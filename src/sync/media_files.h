#pragma once
// What change tracking knows of an item's media files: their list, and a signature of their sizes
// and last-write times (contents are never read).
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/item.h"

namespace tessary {

// Every asset's file and present videoFile, in byte order, each once.
std::vector<std::string> media_file_list(std::span<const Asset> assets);

// "|{path}:{size}:{time}" per media file in list order; the time text counts 100-ns intervals since
// 1601-01-01 UTC. Errors: "同步文件路径无效", "无法读取同步媒体 {path}：{reason}".
Result<std::string> media_signature(const Item& item, const std::filesystem::path& library_dir);

// The same, reading the files relative to an open library folder, and filling `sizes` (when given)
// with each file's size.
Result<std::string> media_signature_at(const Item& item, int library_dir_fd,
                                       std::map<std::string, std::uint64_t>* sizes);

// The item's compact JSON followed by its media signature.
Result<std::string> item_fingerprint(const Item& item, const std::filesystem::path& library_dir);

}  // namespace tessary
