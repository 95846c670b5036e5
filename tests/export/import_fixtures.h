#pragma once
// The archives of the import tests: the hostile ones the fixture script lays out byte by byte,
// and small ordinary ones written here from a list of entries.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/zip_writer.h"
#include "support/temp_dir.h"

namespace tessary {

inline const TempDir& hostile_folder() {
  static TempDir folder("tessary-import-fixtures");
  return folder;
}

// Makes the fixture script's archives of those names that are not there yet, in one run.
inline void make_hostile_archives(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names) {
    if (!std::filesystem::exists(hostile_folder() / name)) missing += " '" + name + "'";
  }
  if (missing.empty()) return;
  const auto script = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "import" /
                      "make_import_fixtures.py";
  const std::string command =
      "python3 '" + script.string() + "' '" + hostile_folder().path().string() + "'" + missing;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The fixture script's archive of that name, made on first use.
inline std::filesystem::path hostile_archive(const std::string& name) {
  make_hostile_archives({name});
  return hostile_folder() / name;
}

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline void write_zip(const std::filesystem::path& path, const ZipEntries& entries) {
  auto writer = ZipWriter::create(path);
  ASSERT_TRUE(writer) << writer.error();
  for (const auto& [name, bytes] : entries) {
    ASSERT_TRUE(writer->add_bytes(name, bytes, ZipMethod::Deflated));
  }
  ASSERT_TRUE(writer->close());
}

}  // namespace tessary
