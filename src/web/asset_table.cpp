/*
 * Builds a path index over a span of embedded entries and decompresses one entry on each lookup.
 * The index keys are string_views and its values are pointers into the span, so both depend on the
 * entries living as long as the table.
 */
#include "web/asset_table.h"

#include <brotli/decode.h>

namespace tessary {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {
  index_.reserve(entries.size());
  // When two entries share a path, the first one stays indexed, since emplace keeps an existing
  // key.
  for (const EmbeddedAsset& entry : entries) index_.emplace(entry.path, &entry);
}

AssetTable AssetTable::embedded() {
  return AssetTable(embedded_assets());
}

std::optional<std::vector<std::uint8_t>> AssetTable::find_asset(std::string_view path) const {
  auto it = index_.find(path);
  if (it == index_.end()) return std::nullopt;
  const EmbeddedAsset& entry = *it->second;
  std::vector<std::uint8_t> bytes(entry.size);
  std::size_t size = bytes.size();
  // The buffer is sized from the recorded decompressed size. A Brotli failure, or output of any
  // other length, yields nothing rather than partial bytes.
  if (BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &size,
                              bytes.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != entry.size) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tessary
