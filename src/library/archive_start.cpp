#include "library/archive_start.h"

namespace tessary {

// Archiving is not wired yet: the item stays pending until the archive task exists.
void start_archive(const CommandContext&, std::string, std::string) {}

}  // namespace tessary
