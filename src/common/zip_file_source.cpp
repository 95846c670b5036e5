#include "common/zip_file_source.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

namespace tessary {
namespace {

struct FileSourceState {
  std::filesystem::path path;
  std::shared_ptr<std::string> io_error;
  int fd = -1;
  zip_error_t error{};
};

zip_int64_t fail_with_errno(FileSourceState& state, int code, int sys_errno) {
  if (state.io_error) *state.io_error = std::strerror(sys_errno);
  zip_error_set(&state.error, code, sys_errno);
  return -1;
}

zip_int64_t file_source_callback(void* userdata, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
  auto& state = *static_cast<FileSourceState*>(userdata);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      state.fd = ::open(state.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (state.fd < 0) return fail_with_errno(state, ZIP_ER_OPEN, errno);
      return 0;
    case ZIP_SOURCE_READ: {
      for (;;) {
        const ssize_t got = ::read(state.fd, data, length);
        if (got >= 0) return got;
        if (errno != EINTR) return fail_with_errno(state, ZIP_ER_READ, errno);
      }
    }
    case ZIP_SOURCE_CLOSE:
      if (state.fd >= 0) ::close(state.fd);
      state.fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      if (length < sizeof(zip_stat_t)) return -1;
      zip_stat_init(stat);  // no size, no time: large-file mode, the archive's default time
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state.error, data, length);
    case ZIP_SOURCE_FREE:
      if (state.fd >= 0) ::close(state.fd);
      zip_error_fini(&state.error);
      delete &state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&state.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source* zip_file_source(zip* archive, std::filesystem::path path,
                            std::shared_ptr<std::string> io_error) {
  auto* state = new FileSourceState{std::move(path), std::move(io_error)};
  zip_error_init(&state->error);
  zip_source* source = zip_source_function(archive, file_source_callback, state);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace tessary
