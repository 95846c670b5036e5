/*
 * Builds the texts of a FileError from its errno value using the generic error category.
 */
#include "platform/file_error.h"

#include <system_error>

namespace tessary::platform {

std::string FileError::text() const {
  return path.string() + ": " + reason();
}

std::string FileError::reason() const {
  return std::generic_category().message(code);
}

}  // namespace tessary::platform
