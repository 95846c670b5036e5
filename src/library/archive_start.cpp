#include "library/archive_start.h"

namespace tessary {

// Archiving is not wired yet: the item stays pending until the archive task exists.
void start_archive(platform::AppHandle&, std::shared_ptr<AppState>, Runtime&, std::string,
                   std::string) {}

}  // namespace tessary
