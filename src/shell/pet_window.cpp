#include "shell/pet_window.h"

namespace tessary {

// The pet window comes with the pet packs; until then there is no window to bring in line.
void sync_pet_window(platform::AppHandle&, const Settings&) {}

}  // namespace tessary
