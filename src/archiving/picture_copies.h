#pragma once
// Copies of a ready item's pictures in the picture folder, named by the slug of its title.
#include <filesystem>

#include "library/item.h"

namespace tessary {

// Copies each non-video asset's file (for a Live Photo its still picture only) to
// "<slug>-<NN>.<extension>" in the picture folder (created when missing), NN counting the copied
// assets from 01. A file is never replaced: when the name is taken the copy becomes
// "<slug>-<NN>-2.<extension>", "-3" ..., the first name free. Failures are passed over.
void copy_item_images(const Item& item, const std::filesystem::path& library_dir,
                      const std::filesystem::path& picture_dir);

}  // namespace tessary
