/*
 * Measures the media figures once, without reuse between calls.
 */
#include "library/media_figures.h"

#include "library/media_size_cache.h"

namespace tessary {

MediaFigures measure_media_figures(const LibraryData& library) {
  // A fresh cache on each call, so nothing from earlier calls counts.
  MediaSizeCache fresh;
  return fresh.figures(library);
}

}  // namespace tessary
