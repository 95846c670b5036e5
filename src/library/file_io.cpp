#include "library/file_io.h"

#include "library/large_buffer.h"
#include "library/parallel_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

namespace tessary {
namespace {

std::string errno_text(int error) {
  return std::generic_category().message(error);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string local_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// Files from this size on are read in parts at once: the pages of the fresh buffer are then
// faulted in by several threads, which is what such a read mostly waits for.
constexpr std::size_t kReadInPartsFrom = 8u << 20;

// Reads [0, size) of the regular file into `data` with several threads; false when any part came
// up short (the file shrank meanwhile) or failed.
bool read_in_parts(int fd, char* data, std::size_t size) {
  const unsigned parts = large_read_parts();
  return run_in_parts(parts, [&](unsigned k) {
    std::size_t at = size / parts * k;
    const std::size_t end = k + 1 == parts ? size : size / parts * (k + 1);
    while (at < end) {
      const ssize_t n = ::pread(fd, data + at, end - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  });
}

}  // namespace

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                   std::size_t padding) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail(errno_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(errno_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(errno_text(EISDIR));
  std::string content;
  const auto file_size = static_cast<std::size_t>(info.st_size);
  reserve_large(content, file_size + padding + 1);
  std::size_t have = 0;
  if (S_ISREG(info.st_mode) && file_size >= kReadInPartsFrom) {
    content.resize_and_overwrite(file_size, [&](char* data, std::size_t) {
      return read_in_parts(fd.get(), data, file_size) ? file_size : 0;
    });
    have = content.size();
    // Whatever the parts missed (or the file has grown by) is read on from there.
    if (::lseek(fd.get(), static_cast<off_t>(have), SEEK_SET) < 0) return fail(errno_text(errno));
  }
  for (;;) {
    if (have == content.capacity()) content.reserve(2 * content.capacity() + 4096);
    ssize_t n = 0;
    // Reads straight into the reserved space, without zero-filling it first.
    content.resize_and_overwrite(content.capacity(), [&](char* data, std::size_t size) {
      n = ::read(fd.get(), data + have, size - have);
      return have + static_cast<std::size_t>(n > 0 ? n : 0);
    });
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (content.capacity() < have + padding) content.reserve(have + padding);
  return std::optional<std::string>(std::move(content));
}

Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return fail(errno_text(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno_text(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) return fail(errno_text(errno));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno_text(errno));
  return {};
}

Result<void> set_file_aside(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return fail(errno_text(errno));
  }
  const std::string base = file.stem().string() + ".unreadable-" + local_stamp();
  const std::string extension = file.extension().string();
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside =
        file.parent_path() / (base + (n == 1 ? "" : "-" + std::to_string(n)) + extension);
    // link() refuses an existing name, so an earlier copy set aside is never replaced.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      if (::unlink(file.c_str()) != 0) return fail(errno_text(errno));
      return {};
    }
    if (errno == EEXIST) continue;
    // No hard links here: rename, still never onto a name that exists.
    struct stat taken {};
    if (::lstat(aside.c_str(), &taken) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return {};
    return fail(errno_text(errno));
  }
  return fail(errno_text(EEXIST));
}

}  // namespace tessary
