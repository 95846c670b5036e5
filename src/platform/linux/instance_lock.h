#pragma once
// One running instance per library: an exclusive lock (flock) on a file in the app data folder,
// held until the process ends.
#include <filesystem>

#include "common/result.h"

namespace tessary::platform {

enum class InstanceLockFailure { Held, Unavailable };

// Takes the lock on `<folder>/instance.lock`, creating the folder and the file when needed. Fails
// with `Held` when another process holds it, `Unavailable` when the file cannot be opened or
// locked. The lock is never released: the process's end releases it.
KindResult<void, InstanceLockFailure> lock_instance(const std::filesystem::path& folder);

}  // namespace tessary::platform
