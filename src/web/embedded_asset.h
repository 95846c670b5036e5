#pragma once
// One file of the page build as the program carries it: its Brotli-compressed bytes under its path.
#include <cstddef>
#include <span>
#include <string_view>

namespace tessary {

struct EmbeddedAsset {
  std::string_view path;  // "/" separators, beginning with "/": "/index.html"
  std::span<const unsigned char> compressed;
  std::size_t size = 0;  // bytes once decompressed
};

// The program's own table, generated from the page build by tools/embed_assets.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace tessary
