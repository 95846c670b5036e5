#pragma once
// The system credential store: one secret text per name under the application's service.
#include <optional>
#include <string>

#include "common/result.h"

namespace tessary::platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored text, none when there is no entry, or a failure text.
  virtual Result<std::optional<std::string>> read(const std::string& name) = 0;
  virtual Result<void> write(const std::string& name, const std::string& secret) = 0;
  // Deleting an entry that does not exist succeeds.
  virtual Result<void> remove(const std::string& name) = 0;
};

}  // namespace tessary::platform
