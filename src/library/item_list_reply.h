#pragma once
#include <string>

#include "library/library_data.h"

namespace tessary {

// The reply of `list_items`: the items newest first (equal times keep library order), each in the
// compact form with "libraryDir" added last, as one JSON array text.
std::string item_list_reply_text(const LibraryData& library);

}  // namespace tessary
