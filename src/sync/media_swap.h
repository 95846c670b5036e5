#pragma once
// One move of an item's media folder during a pass's commit, kept so that the commit can undo it.
#include <filesystem>
#include <span>

#include "common/result.h"

namespace tessary {

struct MediaSwap {
  std::filesystem::path media_dir;      // <library>/media/<item id>
  std::filesystem::path set_aside_dir;  // <staging>/old-<item id>
  bool moved = false;                   // a previous media folder was moved to set_aside_dir
};

// Undoes the moves newest first: removes what stands at media_dir now and, where a folder was set
// aside, renames it back. The first failure stops the walk and gives the system's text.
Result<void> undo_media_swaps(std::span<const MediaSwap> log);

}  // namespace tessary
