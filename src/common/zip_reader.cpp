/*
 * Wraps a libzip archive opened for reading behind ZipReader, whose only state is the Archive it
 * owns: the libzip handle, the entry count and the file size, all fixed at open. entry reads one
 * central-directory record, check_openable and read each open the entry afresh through open_entry,
 * and read_all collects read's pieces into one string. Each entry handle is closed by FileCloser
 * on every return path, and the archive is discarded, never written, when the reader goes.
 */
#include "common/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/zip_error.h"

namespace tessary {
namespace {

constexpr std::string_view kNotZip = "不是有效的 zip 压缩包";

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, FileCloser>;

}  // namespace

struct ZipReader::Archive {
  zip_t* zip = nullptr;
  std::uint64_t entries = 0;
  std::uint64_t file_size = 0;
  // Discarded rather than closed, because the archive was only read and nothing is to be written;
  // this also closes the descriptor libzip took over at open.
  ~Archive() {
    if (zip) zip_discard(zip);
  }

  Result<OpenEntry> open_entry(std::uint64_t index) const {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) return fail(zip_archive_text(zip));
    return OpenEntry(file);
  }
};

bool ZipEntryInfo::is_symlink() const {
  return unix_mode && S_ISLNK(*unix_mode);
}

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

Result<ZipReader> ZipReader::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(with_cause("无法打开文件", std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // When fstat succeeded the path is a directory and errno means nothing, so EISDIR is reported;
    // when fstat failed, st stays zeroed, S_ISDIR is false, and errno is the cause.
    const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(with_cause("无法打开文件", std::strerror(code)));
  }
  int error = 0;
  // On success libzip owns the descriptor; on failure it stays ours.
  zip_t* zip = zip_fdopen(fd, 0, &error);
  if (!zip) {
    ::close(fd);
    return fail(std::string(kNotZip));
  }
  auto archive = std::make_unique<Archive>();
  archive->zip = zip;
  archive->file_size = static_cast<std::uint64_t>(st.st_size);
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  // Returning here destroys archive, whose discard also closes the descriptor now owned by libzip.
  if (count < 0) return fail(std::string(kNotZip));
  archive->entries = static_cast<std::uint64_t>(count);
  return ZipReader(std::move(archive));
}

std::uint64_t ZipReader::entry_count() const {
  return archive_->entries;
}

std::uint64_t ZipReader::file_size() const {
  return archive_->file_size;
}

Result<ZipEntryInfo> ZipReader::entry(std::uint64_t index) const {
  zip_t* zip = archive_->zip;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, 0, &st) != 0) return fail(zip_archive_text(zip));
  ZipEntryInfo info;
  // Fields libzip marks as not valid leave the info's name empty and its declared size zero.
  if (st.valid & ZIP_STAT_NAME) info.name = st.name;
  if (st.valid & ZIP_STAT_SIZE) info.declared_size = st.size;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    // A Unix entry keeps its st_mode in the high 16 bits: attributes 0xA1FF0000 give 0xA1FF, a
    // symlink with permissions 0777.
    info.unix_mode = attributes >> 16;
  }
  return info;
}

Result<void> ZipReader::check_openable(std::uint64_t index) const {
  auto opened = archive_->open_entry(index);
  if (!opened) return fail(std::move(opened.error()));
  return {};
}

Result<void> ZipReader::read(std::uint64_t index, std::uint64_t declared_size,
                             const std::function<bool(std::string_view)>& sink) const {
  auto opened = archive_->open_entry(index);
  if (!opened) return fail(std::move(opened.error()));
  zip_file_t* file = opened->get();
  std::array<char, 64 * 1024> buffer;
  std::uint64_t total = 0;
  for (;;) {
    // One byte past the declared size is asked for, to tell an entry that holds more.
    const std::uint64_t wanted = std::min<std::uint64_t>(buffer.size(), declared_size - total + 1);
    const zip_int64_t got = zip_fread(file, buffer.data(), wanted);
    if (got < 0) return fail(std::string(zip_error_strerror(zip_file_get_error(file))));
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > declared_size) return fail(zip_code_text(ZIP_ER_INCONS));
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return fail(std::string("已取消"));
    }
  }
  // Catches an entry that ends short of its declared size.
  if (total != declared_size) return fail(zip_code_text(ZIP_ER_INCONS));
  return {};
}

Result<std::string> ZipReader::read_all(std::uint64_t index, std::uint64_t declared_size) const {
  std::string out;
  // On success read hands over exactly declared_size bytes, so this one reserve is all the string
  // needs.
  out.reserve(static_cast<std::size_t>(declared_size));
  auto read_ok = read(index, declared_size, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  if (!read_ok) return fail(std::move(read_ok.error()));
  return out;
}

}  // namespace tessary
