/*
 * Builds a ZIP archive through a libzip handle opened with truncation, so it starts empty whatever
 * the destination held. add_bytes and add_file each make a libzip source and pass it to
 * add_source, which adds the entry under a UTF-8 name and sets its method and its fixed time;
 * nothing is written until close. The unreadable_ slot is shared with every sized file source,
 * which fill it when a file fails while close writes.
 */
#include "common/zip_writer.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/zip_error.h"

namespace tessary {
namespace {

// 1980-01-01 00:00:00 in MS-DOS form.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0;
// Only deflated entries use this level; stored entries pass 0.
constexpr zip_uint32_t kDeflateLevel = 6;

// Turns the error into text and releases it, so each failure path finalizes it exactly once.
std::string error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

}  // namespace

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) return fail(zip_code_text(code));
  return ZipWriter(archive);
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), unreadable_(other.unreadable_) {}

ZipWriter& ZipWriter::operator=(ZipWriter&& other) noexcept {
  if (this != &other) {
    if (archive_) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
    unreadable_ = other.unreadable_;
  }
  return *this;
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
}

Result<void> ZipWriter::add_bytes(std::string_view name, std::string_view bytes, ZipMethod method) {
  // libzip keeps the buffer until the archive is written and frees it with free(); an empty entry
  // has no buffer (libzip would never free one of no length).
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (!copy) return fail(zip_code_text(ZIP_ER_MEMORY));
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
  if (!source) {
    // The source was not made, so the copy is still ours to free.
    std::free(copy);
    return fail(error_text(&error));
  }
  zip_error_fini(&error);
  return add_source(name, source, method);
}

Result<void> ZipWriter::add_file(std::string_view name, const std::filesystem::path& source_path,
                                 ZipMethod method) {
  zip_source_t* source = zip_sized_file_source(archive_, source_path, unreadable_);
  if (!source) return fail(zip_strerror(archive_));
  return add_source(name, source, method);
}

Result<void> ZipWriter::add_source(std::string_view name, zip_source_t* source, ZipMethod method) {
  const std::string entry_name(name);
  const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add failed without taking the source, so it is freed here.
    zip_source_free(source);
    return fail(zip_strerror(archive_));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  const bool stored = method == ZipMethod::Stored;
  if (zip_set_file_compression(archive_, at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               stored ? 0 : kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive_, at, kDosTime, kDosDate, 0) != 0) {
    return fail(zip_strerror(archive_));
  }
  return {};
}

Result<void> ZipWriter::close() {
  if (!archive_) return fail(zip_code_text(ZIP_ER_INVAL));
  // Cleared first so that unreadable_file reports only what made this close fail.
  unreadable_->reset();
  if (zip_close(archive_) != 0) {
    std::string text = zip_strerror(archive_);
    // On failure the handle is discarded and nulled: a second close then fails with ZIP_ER_INVAL
    // and the destructor does nothing.
    zip_discard(std::exchange(archive_, nullptr));
    return fail(std::move(text));
  }
  archive_ = nullptr;
  return {};
}

}  // namespace tessary
