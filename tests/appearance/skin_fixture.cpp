/*
 * Builds skins for the tests in several forms. It makes PNG byte strings from hand-made chunks,
 * manifests from a fixed template, skin folders on disk and ZIP skin packs through libzip.
 * patch_declared_size edits a finished ZIP's bytes so an entry declares a size it does not have,
 * which lets tests build packs that lie. ScopedSkinsDir sets TESSARY_SKINS_DIR for its lifetime
 * and unsets it on destruction. folder_names reads back what an operation left behind.
 */
#include "appearance/skin_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/file_text.h"

namespace tessary::test {
namespace {

// Fills from the last byte back, so 768 (0x300) becomes 00 00 03 00, the order PNG uses for
// lengths and sizes.
std::string big_endian(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return out;
}

// Writes the low byte first, as ZIP headers store numbers. The caller must leave room for 4 bytes
// at `at`.
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

// The length counts only the data, as PNG requires. For example, an IDAT holding "data" is 4+4+4+4
// = 16 bytes.
std::string png_chunk(std::string_view type, std::string_view data) {
  return big_endian(static_cast<std::uint32_t>(data.size())) + std::string(type) +
         std::string(data) + std::string(4, '\0');
}

// IHDR data is 13 bytes: width, height, depth, colour type, compression and filter methods as two
// zeros, then interlace. With the signature and the chunk framing, the result is 33 bytes.
std::string png_start(const PngHeader& h) {
  std::string ihdr = big_endian(h.width) + big_endian(h.height);
  ihdr += static_cast<char>(h.depth);
  ihdr += static_cast<char>(h.color_type);
  ihdr += std::string(2, '\0');
  ihdr += static_cast<char>(h.interlace);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr);
}

std::string sidebar_png() {
  return png_start() + png_chunk("IDAT", "pixels") + png_chunk("IEND", "");
}

// id and name are pasted in without escaping, so they must not contain quotes or backslashes.
std::string skin_manifest(std::string_view id, std::string_view name) {
  return R"({"format":"tessary-skin","schemaVersion":1,"id":")" + std::string(id) +
         R"(","name":")" + std::string(name) +
         R"(","description":"Blue water","appearance":"light","artwork":"sidebar.png",)"
         R"("colors":{"windowBackground":"#F5F7FB","contentBackground":"#F5F7FB",)"
         R"("sidebarStart":"#FFFFFF","sidebarEnd":"#FFFFFF","toolbarBackground":"#FFFFFF",)"
         R"("cardBackground":"#F5F7FB","cardBorder":"#E2E8F2","primaryText":"#182033",)"
         R"("secondaryText":"#6E7585","accent":"#2563EB","secondaryAccent":"#7C3AED",)"
         R"("success":"#16A34A","danger":"#DC2626","warning":"#EA580C","info":"#2563EB",)"
         R"("purple":"#7C3AED","teal":"#0F766E"}})";
}

void write_skin_folder(const std::filesystem::path& folder, std::string_view manifest,
                       std::string_view png) {
  std::filesystem::create_directories(folder);
  write_file_text(folder / "manifest.json", manifest);
  write_file_text(folder / "sidebar.png", png);
}

// ZIP_TRUNCATE replaces any existing file. zip_source_buffer is given freep 0, so it refers to the
// entries' bytes without taking ownership. libzip reads them at zip_close, which happens while
// `entries` is still alive.
void write_pack(const std::filesystem::path& path, const std::vector<PackEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << error;
  for (const PackEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = entry.name.ends_with('/')
                                  ? zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8)
                                  : zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // zip_dir_add takes no source, so the buffer source made for a folder entry is freed here.
    if (entry.name.ends_with('/')) zip_source_free(source);
    ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(zip);
    const auto i = static_cast<zip_uint64_t>(index);
    // Only file entries get deflate level 6; folder entries have no data to compress.
    if (!entry.name.ends_with('/')) zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 6);
    if (entry.unix_mode) {
      // A Unix mode goes in the upper 16 bits of the external attributes. For example, 0120777
      // marks a symbolic link.
      zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, *entry.unix_mode << 16);
    }
  }
  // A failed ASSERT above returns from this void function early, before zip_close.
  ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

std::vector<PackEntry> valid_pack(std::string_view id) {
  return {{"manifest.json", skin_manifest(id), std::nullopt},
          {"sidebar.png", sidebar_png(), std::nullopt}};
}

// Scans every offset for two record types. For a local header (PK\3\4), the name is at +30, its
// length at +26 and the uncompressed size at +22. For a central directory record (PK\1\2), the
// name is at +46, its length at +28 and the size at +24. Both must match for the named entry, so a
// name that appears in more or fewer headers fails the assertion.
void patch_declared_size(const std::filesystem::path& path, std::string_view name,
                         std::uint32_t size) {
  std::string bytes = read_file_text(path);
  int patched = 0;
  for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, name.size(), name) == 0 &&
        le16(bytes, at + 26) == name.size()) {
      put_le32(bytes, at + 22, size);
      ++patched;
    } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 &&
               bytes.compare(at + 46, name.size(), name) == 0 &&
               le16(bytes, at + 28) == name.size()) {
      put_le32(bytes, at + 24, size);
      ++patched;
    }
  }
  ASSERT_EQ(patched, 2) << name;
  write_file_text(path, bytes);
}

// The variable is overwritten if already set. The destructor unsets it rather than restoring an
// earlier value.
ScopedSkinsDir::ScopedSkinsDir(const std::filesystem::path& folder) {
  ::setenv("TESSARY_SKINS_DIR", folder.c_str(), 1);
}

ScopedSkinsDir::~ScopedSkinsDir() {
  ::unsetenv("TESSARY_SKINS_DIR");
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code form makes a missing folder give an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so comparisons do not depend on directory iteration order.
  std::ranges::sort(names);
  return names;
}

}  // namespace tessary::test
