/*
 * Reads a file whole into a string through the active FileSystem. read_whole_file opens the file,
 * reserves space from its reported size, and lets read_to_end fill the string in place until a
 * read returns zero bytes. A missing file gives an empty optional rather than a failure.
 */
#include "platform/whole_file.h"

#include <utility>

namespace tessary::platform {

FileResult<void> read_to_end(FileSystem& files, const OpenFile& file, std::string& content,
                             std::size_t padding) {
  std::size_t have = content.size();
  for (;;) {
    // Grows only when the buffer is full; for example, a full 10000-byte buffer is grown to 24096.
    if (have == content.capacity()) content.reserve(2 * content.capacity() + 4096);
    FileResult<std::size_t> n = 0;
    // Reads straight into the reserved space, without zero-filling it first.
    content.resize_and_overwrite(content.capacity(), [&](char* data, std::size_t size) {
      n = files.read_at(file, data + have, size - have, have);
      return have + (n ? *n : 0);
    });
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    have += *n;
  }
  if (content.capacity() < have + padding) content.reserve(have + padding);
  return {};
}

FileResult<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                       std::size_t padding) {
  FileSystem& files = file_system();
  auto opened = files.open_for_reading(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened) return std::optional<std::string>{};
  OpenFile& file = **opened;
  CloseOnExit closer(files, file);
  std::string content;
  // The extra byte means an exactly sized file does not fill the buffer, so the final zero-length
  // read needs no growth.
  content.reserve(static_cast<std::size_t>(file.size.value_or(0)) + padding + 1);
  if (auto read = read_to_end(files, file, content, padding); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return std::optional<std::string>(std::move(content));
}

}  // namespace tessary::platform
