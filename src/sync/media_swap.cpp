/*
 * Names the three places a commit swaps one item's media folder through, with whether each side
 * exists.
 */
#include "sync/media_swap.h"

#include <string>

#include "sync/incoming_media.h"

namespace tessary {

PartSwap media_folder_swap(const std::filesystem::path& library_dir,
                           const std::filesystem::path& staging_dir, std::string_view item_id,
                           bool had_media, bool brings_media) {
  // For item "abc" the old folder goes to <staging>/old-abc, kept apart from its incoming copy.
  return PartSwap{.place = library_dir / "media" / item_id,
                  .set_aside = staging_dir / ("old-" + std::string(item_id)),
                  .waiting = incoming_media_dir(staging_dir, item_id),
                  .had_old = had_media,
                  .brings_new = brings_media};
}

}  // namespace tessary
