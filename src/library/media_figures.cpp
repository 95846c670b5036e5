#include "library/media_figures.h"

#include <unordered_set>

#include "library/library_overview.h"
#include "library/media_dir.h"

namespace tessary {

MediaFigures measure_media_figures(const LibraryData& library) {
  MediaFigures figures;
  const DirSize media = measure_dir(media_root(library.library_dir));
  figures.media_bytes = media.bytes;
  figures.file_count = media.files;
  std::unordered_set<std::string> counted;
  for (const Item& item : library.items) {
    for (const Asset& asset : item.assets) {
      if (asset.kind == AssetKind::Video) continue;
      add_file_bytes_once(library.library_dir, asset.file, figures.image_bytes, counted);
      if (asset.kind == AssetKind::Live && asset.videoFile) {
        add_file_bytes_once(library.library_dir, *asset.videoFile, figures.live_bytes, counted);
      }
    }
  }
  return figures;
}

}  // namespace tessary
