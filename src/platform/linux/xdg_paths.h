#pragma once
// The XDG user folders: $XDG_DATA_HOME (default ~/.local/share) joined with the identifier, and the
// XDG pictures folder.
#include <string>

#include "platform/system_paths.h"

namespace tessary::platform {

class XdgPaths final : public SystemPaths {
 public:
  explicit XdgPaths(std::string identifier) : identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> pictures_dir() const override;

 private:
  std::string identifier_;
};

}  // namespace tessary::platform
