#pragma once
// An item's media folder as a pass's commit swaps it: the folder in the library, set aside as
// "<staging>/old-<item id>", the incoming one waiting in "<staging>/incoming/<item id>". A commit
// that fails, or that a killed process left half done, puts the swaps back.
#include <filesystem>
#include <string_view>

#include "sync/part_swap.h"

namespace tessary {

PartSwap media_folder_swap(const std::filesystem::path& library_dir,
                           const std::filesystem::path& staging_dir, std::string_view item_id,
                           bool had_media, bool brings_media);

}  // namespace tessary
