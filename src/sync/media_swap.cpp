#include "sync/media_swap.h"

#include <system_error>

namespace tessary {

Result<void> undo_media_swaps(std::span<const MediaSwap> log) {
  for (auto swap = log.rbegin(); swap != log.rend(); ++swap) {
    std::error_code error;
    // A link standing at the media folder goes as a link; its target is left alone.
    if (std::filesystem::exists(std::filesystem::symlink_status(swap->media_dir, error))) {
      std::filesystem::remove_all(swap->media_dir, error);
      if (error) return fail(error.message());
    }
    if (!swap->moved) continue;
    std::filesystem::rename(swap->set_aside_dir, swap->media_dir, error);
    if (error) return fail(error.message());
  }
  return {};
}

}  // namespace tessary
