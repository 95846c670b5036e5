#pragma once
// The embedded page files, looked up by exact path. Each lookup decompresses into a new buffer that
// the caller owns, so lookups share nothing and need no lock.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "web/embedded_asset.h"

namespace tessary {

class AssetTable {
 public:
  AssetTable() = default;
  // The entries' bytes must outlive the table (static data in the program).
  explicit AssetTable(std::span<const EmbeddedAsset> entries);
  // The table of the page build compiled into the program.
  static AssetTable embedded();

  // The decompressed bytes of the entry whose path equals `path` exactly, or nothing.
  std::optional<std::vector<std::uint8_t>> find_asset(std::string_view path) const;
  bool contains(std::string_view path) const { return index_.contains(path); }
  std::span<const EmbeddedAsset> entries() const { return entries_; }

 private:
  std::span<const EmbeddedAsset> entries_;
  std::unordered_map<std::string_view, const EmbeddedAsset*> index_;
};

}  // namespace tessary
