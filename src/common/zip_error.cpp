/*
 * Turns a libzip error code, or an open archive's last error, into libzip's own text as a string.
 */
#include "common/zip_error.h"

namespace tessary {

std::string zip_code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string zip_archive_text(zip_t* archive) {
  return zip_error_strerror(zip_get_error(archive));
}

}  // namespace tessary
