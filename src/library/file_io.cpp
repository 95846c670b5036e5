#include "library/file_io.h"

#include "library/large_buffer.h"
#include "library/parallel_parts.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/whole_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>

namespace tessary {
namespace {

using platform::FileSystem;
using platform::OpenFile;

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
bool read_in_parts(FileSystem& files, const OpenFile& file, char* data, std::size_t size) {
  const unsigned parts = large_read_parts();
  return run_in_parts(parts, [&](unsigned k) {
    std::size_t at = size / parts * k;
    const std::size_t end = k + 1 == parts ? size : size / parts * (k + 1);
    while (at < end) {
      auto n = files.read_at(file, data + at, end - at, at);
      if (!n || *n == 0) return false;
      at += *n;
    }
    return true;
  });
}

}  // namespace

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                   std::size_t padding) {
  FileSystem& files = platform::file_system();
  auto opened = files.open_for_reading(path);
  if (!opened) return fail(opened.error().reason());
  if (!*opened) return std::optional<std::string>{};
  OpenFile& file = **opened;
  platform::CloseOnExit closer(files, file);
  std::string content;
  const auto file_size = static_cast<std::size_t>(file.size.value_or(0));
  reserve_large(content, file_size + padding + 1);
  if (file.size && file_size >= kReadInPartsFrom) {
    content.resize_and_overwrite(file_size, [&](char* data, std::size_t) {
      return read_in_parts(files, file, data, file_size) ? file_size : 0;
    });
  }
  // Whatever the parts missed (or the file has grown by) is read on from there.
  if (auto read = platform::read_to_end(files, file, content, padding); !read) {
    return fail(read.error().reason());
  }
  return std::optional<std::string>(std::move(content));
}

Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  return replace_file(target, [bytes](const platform::PieceSink& put) { put(bytes); });
}

Result<void> replace_file(const std::filesystem::path& target, const platform::PieceWriter& write) {
  if (auto written = platform::write_file_atomically(target, write); !written) {
    return fail(written.error().reason());
  }
  return {};
}

Result<std::optional<std::filesystem::path>> set_file_aside(const std::filesystem::path& file) {
  FileSystem& files = platform::file_system();
  auto present = files.exists(file);
  if (!present) return fail(present.error().reason());
  if (!*present) return std::optional<std::filesystem::path>();
  const std::string base = file.stem().string() + ".unreadable-" + local_stamp();
  const std::string extension = file.extension().string();
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside =
        file.parent_path() / (base + (n == 1 ? std::string() : fmt::format("-{}", n)) + extension);
    // A link refuses an existing name, so an earlier copy set aside is never replaced.
    auto linked = files.link(file, aside);
    if (linked) {
      if (auto removed = files.remove(file); !removed) return fail(removed.error().reason());
      return std::optional(aside);
    }
    if (linked.error().code == EEXIST) continue;
    // No hard links here: rename, still never onto a name that exists.
    if (auto taken = files.exists(aside); taken && *taken) continue;
    if (auto renamed = files.rename(file, aside); !renamed) return fail(renamed.error().reason());
    return std::optional(aside);
  }
  return fail(std::generic_category().message(EEXIST));
}

}  // namespace tessary
