// Writes a synthetic library for the page benchmarks: items.json with `count` items whose images
// are a few real JPEGs, copied once into media/samples/ of the library folder.
// Usage: write_library <library folder> <count> <jpeg>...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "synthetic_library.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <library folder> <count> <jpeg>...\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  const int count = std::atoi(argv[2]);
  fs::create_directories(dir / "media" / "samples");
  std::vector<std::string> samples;
  for (int i = 3; i < argc; ++i) {
    const fs::path source = argv[i];
    fs::copy_file(source, dir / "media" / "samples" / source.filename(),
                  fs::copy_options::overwrite_existing);
    samples.push_back("media/samples/" + source.filename().string());
  }
  std::vector<tessary::Item> items = tessary::bench::synthetic_items(count);
  for (std::size_t n = 0; n < items.size(); ++n) {
    for (std::size_t a = 0; a < items[n].assets.size(); ++a) {
      items[n].assets[a].file = samples[(n + a) % samples.size()];
      items[n].assets[a].videoFile.reset();
    }
  }
  tessary::bench::write_items_json(dir, items);
  std::printf("%zu items in %s\n", items.size(), (dir / "items.json").c_str());
  return 0;
}
