#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it (even folders
// a test made unreadable) when the object goes.
#include <filesystem>
#include <string_view>

namespace tessary {

class TempDir {
 public:
  // The folder's name starts with the prefix; throws when no folder can be made. `parent` replaces
  // the system's temporary folder (a server that drops its rights needs a parent it can pass).
  explicit TempDir(std::string_view prefix = "tessary-test",
                   const std::filesystem::path& parent = {});
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tessary
