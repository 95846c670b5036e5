#pragma once
// The media figures of `library_info`: every file under media/ and the files the assets name.
#include <cstdint>

#include "library/library_data.h"

namespace tessary {

struct MediaFigures {
  std::uint64_t media_bytes = 0;  // every file under media/, links not followed
  std::uint64_t file_count = 0;
  std::uint64_t image_bytes = 0;  // files of image assets and the stills of live assets
  std::uint64_t live_bytes = 0;   // the video parts of live assets
  bool operator==(const MediaFigures&) const = default;
};

// The figures measured afresh: media/ walked once, each file's metadata read once relative to its
// folder, and the assets' sizes taken from that walk (only a path the walk cannot answer, one
// through a link or outside media/, is read on its own). Each asset path counts once, in item
// order, to the first figure that names it; a file that cannot be read counts 0.
MediaFigures measure_media_figures(const LibraryData& library);

}  // namespace tessary
