/*
 * Feeds a file on disk to libzip through a callback source whose state is allocated per source and
 * deleted by the callback at ZIP_SOURCE_FREE. libzip drives it with open, read, stat, close and
 * error commands. Each failure records errno's text for the caller and a libzip error that
 * ZIP_SOURCE_ERROR hands back. The plain source keeps the latest failure text in `io_error`. The
 * sized source keeps only its first failure, with the path, in `unreadable`, and holds the file to
 * one size: taken at the first stat or open, checked at each later open, and read exactly.
 */
#include "common/zip_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

namespace tessary {
namespace {

struct FileSourceState {
  std::filesystem::path path;
  // Plain sources: overwritten at each failure, so it holds the last one's text.
  std::shared_ptr<std::string> io_error;
  std::shared_ptr<std::optional<UnreadableFile>> unreadable;  // set for sized sources only
  std::optional<std::uint64_t> size;                          // sized sources: taken once
  std::uint64_t left = 0;                                     // sized sources: bytes still due
  int fd = -1;
  // Set by fail_with_errno and returned on ZIP_SOURCE_ERROR; initialised in make_source and
  // released at ZIP_SOURCE_FREE.
  zip_error_t error{};
};

zip_int64_t fail_with_errno(FileSourceState& state, int code, int sys_errno) {
  const char* text = std::strerror(sys_errno);
  if (state.io_error) *state.io_error = text;
  // Only the first failure is kept; a later one leaves it as it is.
  if (state.unreadable && !*state.unreadable) {
    *state.unreadable = UnreadableFile{.path = state.path, .text = text};
  }
  // libzip receives -1 and can then fetch this cause through ZIP_SOURCE_ERROR.
  zip_error_set(&state.error, code, sys_errno);
  return -1;
}

void close_file(FileSourceState& state) {
  if (state.fd >= 0) ::close(state.fd);
  // Reset so that a second close, such as FREE after CLOSE, does not close the descriptor again.
  state.fd = -1;
}

zip_int64_t open_file(FileSourceState& state) {
  // A repeated open first drops any descriptor still held.
  close_file(state);
  // A sized source never waits on a pipe put where the file was.
  const int flags = O_RDONLY | O_CLOEXEC | (state.unreadable ? O_NONBLOCK : 0);
  state.fd = ::open(state.path.c_str(), flags);
  if (state.fd < 0) return fail_with_errno(state, ZIP_ER_OPEN, errno);
  if (!state.unreadable) return 0;
  struct stat info {};
  if (::fstat(state.fd, &info) != 0) return fail_with_errno(state, ZIP_ER_OPEN, errno);
  // Anything but a regular file, such as a pipe opened without waiting, fails with EINVAL.
  if (!S_ISREG(info.st_mode)) return fail_with_errno(state, ZIP_ER_OPEN, EINVAL);
  // A size already taken must still hold: stat finding 100 bytes and open finding 120 fails with
  // ZIP_ER_CHANGED and ESTALE.
  if (state.size && *state.size != static_cast<std::uint64_t>(info.st_size)) {
    return fail_with_errno(state, ZIP_ER_CHANGED, ESTALE);
  }
  state.size = static_cast<std::uint64_t>(info.st_size);
  // Each open resets the count of bytes still due.
  state.left = *state.size;
  return 0;
}

zip_int64_t read_file(FileSourceState& state, void* data, zip_uint64_t length) {
  if (state.unreadable) {
    if (state.left == 0) return 0;
    // Reads are capped at the bytes still due, so a file grown past its size yields only its first
    // size bytes.
    length = std::min<zip_uint64_t>(length, state.left);
  }
  for (;;) {
    const ssize_t got = ::read(state.fd, data, length);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail_with_errno(state, ZIP_ER_READ, errno);
    if (state.unreadable) {
      // The file became shorter than its size while it was read.
      if (got == 0) return fail_with_errno(state, ZIP_ER_READ, ESTALE);
      // With size 100, reads of 64 and 36 leave 0 and the next read returns 0; had the file shrunk
      // to 60, the read after 60 bytes gets 0 with 40 still due and fails.
      state.left -= static_cast<std::uint64_t>(got);
    }
    return got;
  }
}

zip_int64_t stat_file(FileSourceState& state, void* data, zip_uint64_t length) {
  auto* stat = static_cast<zip_stat_t*>(data);
  if (length < sizeof(zip_stat_t)) return -1;
  zip_stat_init(stat);  // no time: the archive's default time
  // Plain sources report no size.
  if (state.unreadable) {
    // The size is taken once, here or at open, whichever comes first; later stats report it
    // unchanged.
    if (!state.size) {
      struct stat info {};
      if (::stat(state.path.c_str(), &info) != 0) return fail_with_errno(state, ZIP_ER_OPEN, errno);
      if (!S_ISREG(info.st_mode)) return fail_with_errno(state, ZIP_ER_OPEN, EINVAL);
      state.size = static_cast<std::uint64_t>(info.st_size);
    }
    stat->size = *state.size;
    stat->valid |= ZIP_STAT_SIZE;
  }
  return sizeof(zip_stat_t);
}

zip_int64_t file_source_callback(void* userdata, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
  auto& state = *static_cast<FileSourceState*>(userdata);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      return open_file(state);
    case ZIP_SOURCE_READ:
      return read_file(state, data, length);
    case ZIP_SOURCE_CLOSE:
      close_file(state);
      return 0;
    case ZIP_SOURCE_STAT:
      return stat_file(state, data, length);
    case ZIP_SOURCE_ERROR:
      // Copies the error recorded by the last failure into libzip's buffer.
      return zip_error_to_data(&state.error, data, length);
    case ZIP_SOURCE_FREE:
      close_file(state);
      zip_error_fini(&state.error);
      // Deletes the state this source was given; nothing else holds it.
      delete &state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Lists the commands handled above; the list ends with -1.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&state.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source* make_source(zip* archive, FileSourceState* state) {
  zip_error_init(&state->error);
  zip_source* source = zip_source_function(archive, file_source_callback, state);
  // With no source, no callback will free the state, so it is released here and null is returned.
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace

zip_source* zip_file_source(zip* archive, std::filesystem::path path,
                            std::shared_ptr<std::string> io_error) {
  // A plain source: no `unreadable`, so no size checks, no non-blocking open and no size in stat.
  return make_source(archive,
                     new FileSourceState{.path = std::move(path), .io_error = std::move(io_error)});
}

zip_source* zip_sized_file_source(zip* archive, std::filesystem::path path,
                                  std::shared_ptr<std::optional<UnreadableFile>> unreadable) {
  // The `unreadable` pointer switches on the size checks and the non-blocking open; a null one
  // gives a plain source that records no failure.
  return make_source(
      archive, new FileSourceState{.path = std::move(path), .unreadable = std::move(unreadable)});
}

}  // namespace tessary
