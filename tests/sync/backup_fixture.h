#pragma once
// A small library folder for backup and restore tests, and its files as a map for byte-for-byte
// comparisons.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "library/library_files.h"
#include "library/new_item.h"
#include "support/file_text.h"

namespace tessary {

inline std::filesystem::path backup_fixture_script(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

// items.json with the given text items, collections.json with one extra folder, and media/ with
// files directly in a folder and in two of its sub-folders.
inline void make_fixture_library(const std::filesystem::path& dir,
                                 std::initializer_list<const char*> texts = {"one", "two"}) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  LibraryData library = load_library(dir);
  for (const char* text : texts) {
    Item item = new_item("", "test");
    item.text = text;
    library.items.push_back(std::move(item));
  }
  library.collections.folders.push_back("旧文件夹");
  (void)save_items(library);
  (void)save_collections(library);
  fs::create_directories(dir / "media" / "a" / "b");
  fs::create_directories(dir / "media" / "a" / "c");
  fs::create_directories(dir / "media" / "empty");
  write_file_text(dir / "media" / "a" / "x", "x bytes");
  write_file_text(dir / "media" / "a" / "b" / "1.jpg", std::string(70000, 'b'));
  write_file_text(dir / "media" / "a" / "c" / "2.png", "c two");
  write_file_text(dir / "media" / "a" / "c" / "3.png", "c three");
  write_file_text(dir / "media" / "top.txt", "top");
}

// Every file below the folder (media/, items.json, collections.json) by relative path.
inline std::map<std::string, std::string> library_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const char* json : {"items.json", "collections.json"}) {
    if (fs::exists(dir / json)) files[json] = read_file_text(dir / json);
  }
  if (fs::exists(dir / "media")) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "media")) {
      if (entry.is_regular_file()) {
        files[entry.path().lexically_relative(dir).generic_string()] = read_file_text(entry.path());
      }
    }
  }
  return files;
}

// The output of a command line (standard output and error).
inline std::string run_text(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// A Unix socket file at the path: a directory entry that no one can open for reading.
inline void make_socket_file(const std::filesystem::path& path) {
  run_text("python3 -c \"import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])\" '" +
           path.string() + "'");
}

}  // namespace tessary
