#include "settings/settings_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace tessary {
namespace {

std::string os_error(const std::filesystem::path& path, int err) {
  return fmt::format("{}: {}", path.string(), std::strerror(err));
}

Result<std::string> read_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error(path, errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail(os_error(path, err));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

Result<void> write_whole(const std::filesystem::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error(path, errno));
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail(os_error(path, err));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return fail(os_error(path, errno));
  return {};
}

}  // namespace

std::filesystem::path settings_file_path(const std::filesystem::path& library_dir) {
  return library_dir / "settings.json";
}

Result<Settings> read_settings_file(const std::filesystem::path& path) {
  auto text = read_whole(path);
  if (!text) return fail(text.error());
  return settings_from_file_text(*text);
}

Result<void> write_settings_file(const std::filesystem::path& library_dir,
                                 const Settings& settings) {
  const std::filesystem::path target = settings_file_path(library_dir);
  std::filesystem::path temporary = target;
  temporary.replace_extension("json.tmp");
  if (auto r = write_whole(temporary, settings_file_text(settings)); !r) return r;
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) return fail(fmt::format("{}: {}", target.string(), ec.message()));
  return {};
}

void save_settings_file(const std::filesystem::path& library_dir, const Settings& settings) {
  (void)write_settings_file(library_dir, settings);
}

}  // namespace tessary
