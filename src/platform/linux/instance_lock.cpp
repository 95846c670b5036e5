/*
 * Opens or creates a lock file and takes a non-blocking exclusive flock on it; on success the
 * descriptor is never closed, so the lock lasts until the process exits.
 */
#include "platform/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tessary::platform {

KindResult<void, InstanceLockFailure> lock_instance(const std::filesystem::path& folder) {
  std::error_code ec;
  // A failure here is ignored: the open below then fails and reports it.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / "instance.lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return fail(InstanceLockFailure::Unavailable, file.string() + ": " + std::strerror(errno));
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // errno is saved before close, which can change it.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return fail(InstanceLockFailure::Held, file.string());
    return fail(InstanceLockFailure::Unavailable, file.string() + ": " + std::strerror(err));
  }
  // The descriptor stays open (and locked) for the rest of the run.
  return {};
}

}  // namespace tessary::platform
