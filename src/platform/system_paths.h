#pragma once
// The per-user folders the program works in.
#include <filesystem>

#include "common/result.h"

namespace tessary::platform {

class SystemPaths {
 public:
  virtual ~SystemPaths() = default;
  // The per-user data folder joined with the application identifier (not created here).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // The user's Pictures folder.
  virtual Result<std::filesystem::path> pictures_dir() const = 0;
};

}  // namespace tessary::platform
